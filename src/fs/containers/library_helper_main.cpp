// twinpane-libhelper: runs the container libraries and packer plug-ins for the file manager and
// tpfs (library_helper.h). It serves one client on descriptor 3 and ends when the client closes
// its end; the client starts it with the standard streams on /dev/null.
#include <sys/resource.h>
#include <unistd.h>

#include <climits>

#include "fs/containers/library_reader.h"

int main() {
    // A library that faults here leaves no core file behind: the fault is the file's, reported
    // by the program that asked.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // Nothing else the program had open is the helper's.
    close_range(4, UINT_MAX, 0);
    tp::fs::library_serve(3);
    return 0;
}
