#pragma once

#include <QString>
#include <QtGlobal>

// A real small file system that a test fills up: a tmpfs of its own, mounted in a user and
// mount namespace where the machine allows one. A test function (or one of its data rows)
// that runs on it starts with LANTERNFOX_ON_FULL_DISK(): in the test process, the macro runs
// that function and row again in a child process inside the namespace and passes, fails with
// the child's output, or skips where no namespace can be made; in the child the function
// goes on, with every XDG folder and temporary file on the tmpfs.
namespace TestSupport::FullDisk {

// Whether this process runs on the small file system, and where it is mounted.
bool inside();
QString root();

// The file system's free bytes.
qint64 freeBytes();
// Fills the file system until only `leave` bytes are free (rounded up to whole pages): the
// filler is one file, replaced by each call. False when it could not be filled.
bool fill(qint64 leave = 0);
// Removes the filler: the room the test had before fill().
void makeRoom();

// In the test process: the current function and data row, run again inside the namespace on
// a tmpfs of `bytes`. Records a pass, a failure (with the child's output) or a skip.
void runInside(qint64 bytes = 16 * 1024 * 1024);

} // namespace TestSupport::FullDisk

#define LANTERNFOX_ON_FULL_DISK()                                                                  \
    do {                                                                                           \
        if (!TestSupport::FullDisk::inside()) {                                                    \
            TestSupport::FullDisk::runInside();                                                    \
            return;                                                                                \
        }                                                                                          \
    } while (false)
