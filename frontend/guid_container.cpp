#include "frontend/guid_container.h"

int guid_container::add(const guid_t& guid) {
    for (entry& e : entries_) {
        if (e.guid == guid) {
            e.references++;
            return e.device_id;
        }
    }
    entries_.push_back({1, next_id_, guid});
    return next_id_++;
}

void guid_container::release(const guid_t& guid) {
    for (size_t i = 0; i < entries_.size(); i++) {
        if (entries_[i].guid == guid) {
            if (--entries_[i].references <= 0) entries_.erase(entries_.begin() + long(i));
            return;
        }
    }
}

bool guid_container::lookup(int device_id, guid_t& guid) const {
    for (const entry& e : entries_) {
        if (e.device_id == device_id) {
            guid = e.guid;
            return true;
        }
    }
    return false;
}
