// A fresh folder under /tmp for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

class Temp_Folder {
public:
    Temp_Folder() {
        char name[] = "/tmp/vantarex-test-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~Temp_Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    Temp_Folder(const Temp_Folder&) = delete;
    Temp_Folder& operator=(const Temp_Folder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
