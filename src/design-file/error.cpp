/*
 * Turns an Error into its message, adding the version or the detail only for the kinds that carry
 * one.
 */
#include "design-file/error.h"

namespace design_file {

std::string Error::display() const {
    switch (kind_) {
        case Kind::NotContainer:
            return "this is not a .olvik file";
        case Kind::NewerFormat:
            return "this file needs a newer version of the app (format " + std::to_string(version_) + ")";
        case Kind::WrongKey:
            return "this file can't be opened with that key";
        case Kind::Damaged:
            return "the file is damaged (" + detail_ + ")";
        case Kind::Encryption:
            return "encryption failed: " + detail_;
    }
    // Reached only if kind_ holds no named value.
    return {};
}

}  // namespace design_file
