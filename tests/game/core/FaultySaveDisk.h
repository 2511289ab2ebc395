// A disk for the save database that can turn read-only or full on request: an SQLite VFS
// installed as the default for the life of the object, passing everything to the real one
// except what the test asks it to refuse. Connections opened through it must be closed before
// it goes (the hub keeps its connection between brackets). Tests run as root, where a chmod'ed file stays
// writable, and a full disk cannot be made without mounting one.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace hubtest {

class FaultySaveDisk {
public:
    FaultySaveDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.zName = "faulty-save-disk";
        vfs_.pAppData = this;
        vfs_.xOpen = &FaultySaveDisk::open;
        self() = this;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultySaveDisk() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
        self() = nullptr;
    }
    FaultySaveDisk(const FaultySaveDisk&) = delete;
    FaultySaveDisk& operator=(const FaultySaveDisk&) = delete;

    // Main database files open read-only from now on, as for a file without write permission.
    void setReadOnly(bool on) { readOnly_ = on; }
    // Every write fails as on a full disk.
    void setFull(bool on) { full_ = on; }
    int refusedWrites() const { return refusedWrites_.load(); }

private:
    // Our part of an open file, followed in memory by the real VFS's part.
    struct File {
        sqlite3_file base;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static FaultySaveDisk*& self() {
        static FaultySaveDisk* instance = nullptr;
        return instance;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real(); }

    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* disk = static_cast<FaultySaveDisk*>(vfs->pAppData);
        if (disk->readOnly_ && (flags & SQLITE_OPEN_MAIN_DB))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        auto* ours = reinterpret_cast<File*>(file);
        std::memset(ours, 0, sizeof(File));
        int rc = disk->real_->xOpen(disk->real_, name, ours->real(), flags, outFlags);
        if (ours->real()->pMethods) {
            disk->methods_ = *ours->real()->pMethods;
            disk->methods_.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
            disk->methods_.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
                return real(f)->pMethods->xRead(real(f), p, n, o);
            };
            disk->methods_.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
                if (self()->full_) {
                    ++self()->refusedWrites_;
                    return SQLITE_FULL;
                }
                return real(f)->pMethods->xWrite(real(f), p, n, o);
            };
            disk->methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) {
                return real(f)->pMethods->xTruncate(real(f), s);
            };
            disk->methods_.xSync = [](sqlite3_file* f, int syncFlags) {
                return real(f)->pMethods->xSync(real(f), syncFlags);
            };
            disk->methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) {
                return real(f)->pMethods->xFileSize(real(f), s);
            };
            disk->methods_.xLock = [](sqlite3_file* f, int l) {
                return real(f)->pMethods->xLock(real(f), l);
            };
            disk->methods_.xUnlock = [](sqlite3_file* f, int l) {
                return real(f)->pMethods->xUnlock(real(f), l);
            };
            disk->methods_.xCheckReservedLock = [](sqlite3_file* f, int* r) {
                return real(f)->pMethods->xCheckReservedLock(real(f), r);
            };
            disk->methods_.xFileControl = [](sqlite3_file* f, int op, void* a) {
                return real(f)->pMethods->xFileControl(real(f), op, a);
            };
            disk->methods_.xSectorSize = [](sqlite3_file* f) {
                return real(f)->pMethods->xSectorSize(real(f));
            };
            disk->methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
                return real(f)->pMethods->xDeviceCharacteristics(real(f));
            };
            // Shared memory is for WAL mode, which the save database does not use; and no
            // memory mapping, so that every write goes through xWrite.
            disk->methods_.iVersion = 1;
            ours->base.pMethods = &disk->methods_;
        }
        return rc;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    std::atomic<bool> readOnly_{false};
    std::atomic<bool> full_{false};
    std::atomic<int> refusedWrites_{0};
};

}  // namespace hubtest
