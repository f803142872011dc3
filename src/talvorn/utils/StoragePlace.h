#pragma once
// Where the client's files go: the documents folder when an empty "support.tss" can be
// written into the given folder of it, else the app's private storage.
#include <string>

#include "runtime/Storage.h"

namespace talvorn {

struct StoragePlace {
    static bool documentsWritable(const std::string& dir);
    static rt::Folder folder(bool externalWrite) { return externalWrite ? rt::Folder::Documents : rt::Folder::Private; }
};

}  // namespace talvorn
