#include "core/mappers/mapper_registry.h"

#include "core/nes_cartridge.h"

namespace {

// Constant-initialised, so that families may join from any file's static
// initialisation, whatever the order.
constinit const Mapper_Family* first_family = nullptr;

} // namespace

Mapper_Family::Mapper_Family(const mapper_row_t* rows, std::size_t count)
    : rows_(rows), count_(count), next_(first_family) {
    first_family = this;
}

const Mapper_Family* Mapper_Family::first() {
    return first_family;
}

const mapper_row_t* find_mapper_row(int number, int submapper) {
    const mapper_row_t* any = nullptr;
    for (const Mapper_Family* f = first_family; f; f = f->next()) {
        for (const mapper_row_t& row : f->rows()) {
            if (row.number != number) continue;
            if (row.submapper == submapper) return &row;
            if (row.submapper == any_submapper) any = &row;
        }
    }
    return any;
}

Nes_Mapper* Nes_Mapper::create(const Nes_Cartridge* cart, Nes_Machine* machine,
                               emu_error_t* error) {
    const int submapper = cart->submapper();
    const mapper_row_t* row = find_mapper_row(cart->mapper_number(), submapper);
    if (!row) {
        if (error) *error = err_unsupported_mapper;
        return nullptr;
    }
    Nes_Mapper* mapper = row->create(submapper);
    if (!mapper) {
        if (error) *error = err_out_of_memory;
        return nullptr;
    }
    mapper->cartridge = cart;
    mapper->machine = machine;
    return mapper;
}
