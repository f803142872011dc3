/*
 * Answers whether documents are writable by trying a real atomic write.
 */
#include "talvorn/utils/StoragePlace.h"

namespace talvorn {

bool StoragePlace::documentsWritable(const std::string& dir) {
    return rt::files::writeBytesAtomic(rt::Folder::Documents, dir + "/support.tss", {});
}

}  // namespace talvorn
