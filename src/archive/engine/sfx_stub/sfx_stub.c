/* The extractor of self-extracting archives for this platform.
 *
 * A self-extracting program is this program's image padded to SFX_STUB_SIZE bytes, then a text
 * settings block ("[FE]\n" and key=value lines), then a zip archive of ZipSize bytes that ends
 * the file. The program reads its own file, shows the block's Name, Intro and URL on its
 * terminal unless NoGUI is set, asks for the folder to extract into (DefaultPath proposed) unless
 * AutoExtract is set or a folder is given as the first argument, extracts the zip there and runs
 * Exec afterwards. See docs/compress.md for the keys and folder variables.
 *
 * Safety: an entry name that is absolute or holds a ".." component is refused, and every folder
 * below the target is entered without following symbolic links, so no entry lands outside the
 * chosen folder. Only regular files and folders are made (links are not recreated), with
 * permission bits at most 0777.
 *
 * Kept small on purpose (the image must fit SFX_STUB_SIZE bytes): C, the C library and zlib. */
#define _GNU_SOURCE
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include "sfx_layout.h"

#define CHUNK 65536
#define MAX_BLOCK (1 << 20)

static int g_fd = -1;       /* the program's own file */
static int64_t g_zip;       /* offset of the zip in it */
static int64_t g_zip_size;
static int g_quiet;         /* NoGUI: no output but errors */
static const char *g_self;  /* the program's path, for messages */

struct settings {
    char *name, *exec, *path, *intro, *url;
    int auto_extract, open_folder, delete_after, no_gui;
};

static void fail_msg(const char *what, const char *name) {
    fprintf(stderr, "%s: %s%s%s\n", g_self, what, name ? ": " : "", name ? name : "");
}

static void sys_msg(const char *what, const char *name) {
    fprintf(stderr, "%s: %s %s: %s\n", g_self, what, name, strerror(errno));
}

static int read_at(void *buf, size_t n, int64_t off) {
    char *p = buf;
    while (n > 0) {
        ssize_t r = pread(g_fd, p, n, (off_t)off);
        if (r <= 0) return -1;
        p += r;
        n -= (size_t)r;
        off += r;
    }
    return 0;
}

static unsigned u16(const unsigned char *p) { return (unsigned)p[0] | (unsigned)p[1] << 8; }
static uint32_t u32(const unsigned char *p) { return (uint32_t)u16(p) | (uint32_t)u16(p + 2) << 16; }
static uint64_t u64(const unsigned char *p) { return (uint64_t)u32(p) | (uint64_t)u32(p + 4) << 32; }

/* ----- the settings block */

/* Intro and the other values carry a line break as the two characters '\' and 'n'. */
static void unescape(char *s) {
    char *o = s;
    for (; *s; ++s) {
        if (s[0] == '\\' && s[1] == 'n') {
            *o++ = '\n';
            ++s;
        } else {
            *o++ = *s;
        }
    }
    *o = 0;
}

static int read_settings(struct settings *st) {
    struct stat sb;
    if (fstat(g_fd, &sb) != 0 || sb.st_size <= SFX_STUB_SIZE) return -1;
    int64_t avail = sb.st_size - SFX_STUB_SIZE;
    size_t n = avail < MAX_BLOCK ? (size_t)avail : MAX_BLOCK;
    char *block = malloc(n + 1);
    if (!block || read_at(block, n, SFX_STUB_SIZE) != 0 || n < 5 || memcmp(block, "[FE]\n", 5) != 0)
        return -1;
    block[n] = 0;
    size_t end = n; /* the block ends where the zip begins, once ZipSize is known */
    for (size_t pos = 5; pos < end;) {
        char *line = block + pos;
        char *nl = memchr(line, '\n', end - pos);
        if (!nl) break;
        *nl = 0;
        pos = (size_t)(nl - block) + 1;
        char *eq = strchr(line, '=');
        if (!eq) continue;
        *eq = 0;
        char *v = eq + 1;
        if (!strcmp(line, "Name")) st->name = v;
        else if (!strcmp(line, "ZipSize")) {
            char *e;
            long long z = strtoll(v, &e, 10);
            if (*e || z < 22 || z > avail - (int64_t)pos) return -1;
            g_zip_size = z;
            g_zip = sb.st_size - z;
            if ((uint64_t)(g_zip - SFX_STUB_SIZE) < end) end = (size_t)(g_zip - SFX_STUB_SIZE);
        } else if (!strcmp(line, "Exec")) st->exec = v;
        else if (!strcmp(line, "DefaultPath")) st->path = v;
        else if (!strcmp(line, "Intro")) st->intro = v;
        else if (!strcmp(line, "URL")) st->url = v;
        else if (!strcmp(line, "AutoExtract")) st->auto_extract = atoi(v);
        else if (!strcmp(line, "OpenFolder")) st->open_folder = atoi(v);
        else if (!strcmp(line, "Delete")) st->delete_after = atoi(v);
        else if (!strcmp(line, "NoGUI")) st->no_gui = atoi(v);
        /* Author and ShortcutN are read past: this platform has no shortcuts to make. */
    }
    if (!g_zip_size) return -1;
    if (st->intro) unescape(st->intro);
    if (st->exec) unescape(st->exec);
    if (st->no_gui) st->auto_extract = 1;
    return 0;
}

/* ----- folders */

static char *concat(const char *a, const char *b) {
    char *s = malloc(strlen(a) + strlen(b) + 1);
    if (s) strcat(strcpy(s, a), b);
    return s;
}

/* DefaultPath may begin with a folder variable (compared without case) or "~/". */
static char *expand_path(const char *p) {
    const char *home = getenv("HOME");
    if (!home) home = "/";
    const char *tmp = getenv("TMPDIR");
    if (!tmp || !*tmp) tmp = "/tmp";
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) strcpy(cwd, ".");
    const char *desk = getenv("XDG_DESKTOP_DIR");
    char *desktop = desk && *desk ? strdup(desk) : concat(home, "/Desktop");
    static const char *const names[] = {"$home$", "$desktop$", "$temp$", "$curdir$", "~"};
    const char *values[] = {home, desktop, tmp, cwd, home};
    for (int i = 0; i < 5; ++i) {
        size_t k = strlen(names[i]);
        if (!strncasecmp(p, names[i], k) && (p[k] == 0 || p[k] == '/' || p[k] == '\\')) {
            char *r = concat(values[i], p + k);
            for (char *c = r ? r + strlen(values[i]) : 0; c && *c; ++c)
                if (*c == '\\') *c = '/';
            return r;
        }
    }
    return strdup(p);
}

static int make_folders(const char *path) {
    char *p = strdup(path);
    if (!p) return -1;
    for (char *s = p + 1; *s; ++s) {
        if (*s != '/') continue;
        *s = 0;
        if (mkdir(p, 0777) != 0 && errno != EEXIST) return -1;
        *s = '/';
    }
    int r = mkdir(path, 0777) == 0 || errno == EEXIST ? 0 : -1;
    free(p);
    return r;
}

/* The names this run made, for Delete: files and folders in the order they were made. */
static char **g_made;
static size_t g_made_count, g_made_cap;

static void remember(const char *name) {
    if (g_made_count == g_made_cap) {
        g_made_cap = g_made_cap ? g_made_cap * 2 : 64;
        g_made = realloc(g_made, g_made_cap * sizeof *g_made);
        if (!g_made) exit(1);
    }
    g_made[g_made_count++] = strdup(name);
}

/* An entry name is safe when it is relative and has no ".." component. */
static int safe_name(const char *name) {
    if (name[0] == '/' || name[0] == 0) return 0;
    for (const char *c = name; *c;) {
        size_t k = strcspn(c, "/");
        if (k == 2 && c[0] == '.' && c[1] == '.') return 0;
        c += k;
        if (*c) ++c;
    }
    return 1;
}

/* Opens the folder that holds `rel` below `root` (making missing folders when `make`), never
 * following a link; *leaf gets the last component. Answers a folder descriptor or -1. */
static int open_parent(int root, const char *rel, int make, char *leaf) {
    int dir = dup(root);
    const char *c = rel;
    for (;;) {
        size_t k = strcspn(c, "/");
        if (!c[k]) {
            memcpy(leaf, c, k + 1);
            return dir;
        }
        if (k > NAME_MAX) k = NAME_MAX;
        char part[NAME_MAX + 1];
        memcpy(part, c, k);
        part[k] = 0;
        c += k + 1;
        if (k == 0 || !strcmp(part, ".")) continue;
        if (make && mkdirat(dir, part, 0777) == 0) {
            size_t len = (size_t)(c - 1 - rel);
            char *made = strndup(rel, len);
            remember(made);
            free(made);
        }
        int next = openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        if (next < 0) return -1;
        dir = next;
    }
}

/* ----- the zip */

struct entry {
    char *name;
    uint32_t crc, attrs;
    uint64_t csize, usize, offset;
    unsigned method, flags, made_by;
    int64_t mtime;
};

static int64_t dos_time(uint32_t t) {
    struct tm tm = {0};
    tm.tm_year = (int)(t >> 25) + 80;
    tm.tm_mon = (int)(t >> 21 & 15) - 1;
    tm.tm_mday = (int)(t >> 16 & 31);
    tm.tm_hour = (int)(t >> 11 & 31);
    tm.tm_min = (int)(t >> 5 & 63);
    tm.tm_sec = (int)(t & 31) * 2;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

static int write_all(int fd, const unsigned char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return -1;
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

/* Copies (method 0) or inflates (method 8) one entry's data into `out`, checking size and CRC. */
static int extract_data(const struct entry *e, int out) {
    unsigned char head[30];
    int64_t at = g_zip + (int64_t)e->offset;
    if (read_at(head, 30, at) != 0 || u32(head) != 0x04034b50) return -1;
    at += 30 + u16(head + 26) + u16(head + 28);
    static unsigned char in[CHUNK], buf[CHUNK];
    z_stream z;
    memset(&z, 0, sizeof z);
    if (e->method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) return -1;
    uint64_t left = e->csize, produced = 0;
    uLong crc = crc32(0, Z_NULL, 0);
    int status = Z_OK, result = -1;
    while (status != Z_STREAM_END) {
        if (e->method == 0 && left == 0) break;
        size_t n = left < CHUNK ? (size_t)left : CHUNK;
        if (n == 0 && z.avail_in == 0) goto done; /* the deflate stream did not end */
        if (n && read_at(in, n, at) != 0) goto done;
        at += (int64_t)n;
        left -= n;
        if (e->method == 0) {
            crc = crc32(crc, in, (uInt)n);
            produced += n;
            if (write_all(out, in, n) != 0) goto done;
            continue;
        }
        z.next_in = in;
        z.avail_in = (uInt)n;
        do {
            z.next_out = buf;
            z.avail_out = CHUNK;
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) goto done;
            size_t got = CHUNK - z.avail_out;
            crc = crc32(crc, buf, (uInt)got);
            produced += got;
            if (write_all(out, buf, got) != 0) goto done;
        } while (z.avail_out == 0 && status != Z_STREAM_END);
    }
    result = produced == e->usize && crc == e->crc ? 0 : -1;
    if (result) errno = EIO;
done:
    if (e->method == 8) inflateEnd(&z);
    return result;
}

static int extract_entry(int root, const struct entry *e) {
    char leaf[PATH_MAX];
    size_t len = strlen(e->name);
    int folder = len && e->name[len - 1] == '/';
    int dir = open_parent(root, e->name, 1, leaf);
    if (dir < 0) {
        sys_msg("cannot make the folder of", e->name);
        return -1;
    }
    int result = 0;
    unsigned mode = e->made_by >> 8 == 3 && (e->attrs >> 16) ? (e->attrs >> 16) & 0777 : 0;
    if (folder) {
        if (leaf[0] && mkdirat(dir, leaf, 0777) == 0) remember(e->name);
    } else if (e->flags & 1) {
        fail_msg("encrypted entries are not supported", e->name);
        result = -1;
    } else if (e->method != 0 && e->method != 8) {
        fail_msg("unsupported compression method", e->name);
        result = -1;
    } else {
        int out = openat(dir, leaf, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode ? mode : 0666);
        if (out < 0) {
            sys_msg("cannot create", e->name);
            result = -1;
        } else {
            remember(e->name);
            if (extract_data(e, out) != 0) {
                sys_msg("cannot extract", e->name);
                result = -1;
            }
            if (mode) fchmod(out, mode);
            struct timespec times[2] = {{0, UTIME_OMIT}, {e->mtime, 0}};
            futimens(out, times);
            if (close(out) != 0) result = -1;
            if (result) unlinkat(dir, leaf, 0);
        }
    }
    close(dir);
    return result;
}

/* Extracts every entry below `root`; answers the number of failures, or -1 when the zip is unreadable. */
static int extract_zip(int root) {
    unsigned char tail[65557];
    size_t n = g_zip_size < (int64_t)sizeof tail ? (size_t)g_zip_size : sizeof tail;
    int64_t tail_at = g_zip + g_zip_size - (int64_t)n;
    if (read_at(tail, n, tail_at) != 0) return -1;
    size_t p = n - 22;
    while (p > 0 && u32(tail + p) != 0x06054b50) --p;
    if (u32(tail + p) != 0x06054b50) return -1;
    uint64_t count = u16(tail + p + 10), cd_size = u32(tail + p + 12), cd_at = u32(tail + p + 16);
    if (p >= 20 && u32(tail + p - 20) == 0x07064b50) {
        unsigned char z64[56];
        if (read_at(z64, 56, g_zip + (int64_t)u64(tail + p - 12)) != 0 || u32(z64) != 0x06064b50) return -1;
        count = u64(z64 + 32);
        cd_size = u64(z64 + 40);
        cd_at = u64(z64 + 48);
    }
    if (cd_at + cd_size > (uint64_t)g_zip_size) return -1;
    unsigned char *cd = malloc(cd_size + 1);
    if (!cd || read_at(cd, cd_size, g_zip + (int64_t)cd_at) != 0) return -1;
    int failures = 0;
    unsigned char *c = cd, *end = cd + cd_size;
    for (uint64_t i = 0; i < count; ++i) {
        if (end - c < 46 || u32(c) != 0x02014b50) return -1;
        unsigned nlen = u16(c + 28), xlen = u16(c + 30), clen = u16(c + 32);
        if ((size_t)(end - c) < 46u + nlen + xlen + clen) return -1;
        struct entry e = {0};
        e.made_by = u16(c + 4);
        e.flags = u16(c + 8);
        e.method = u16(c + 10);
        e.mtime = dos_time(u32(c + 12));
        e.crc = u32(c + 16);
        e.csize = u32(c + 20);
        e.usize = u32(c + 24);
        e.attrs = u32(c + 38);
        e.offset = u32(c + 42);
        e.name = strndup((char *)c + 46, nlen);
        for (unsigned char *x = c + 46 + nlen, *xe = x + xlen; xe - x >= 4;) {
            unsigned id = u16(x), size = u16(x + 2);
            unsigned char *d = x + 4;
            if (d + size > xe) break;
            if (id == 1) { /* zip64: the fields whose 32-bit value is all ones, in this order */
                unsigned char *v = d;
                if (e.usize == 0xFFFFFFFF && v + 8 <= d + size) e.usize = u64(v), v += 8;
                if (e.csize == 0xFFFFFFFF && v + 8 <= d + size) e.csize = u64(v), v += 8;
                if (e.offset == 0xFFFFFFFF && v + 8 <= d + size) e.offset = u64(v);
            } else if (id == 0x5455 && size >= 5 && (d[0] & 1)) {
                e.mtime = (int32_t)u32(d + 1);
            }
            x = d + size;
        }
        c += 46 + nlen + xlen + clen;
        if (!safe_name(e.name)) {
            fail_msg("refused (it would land outside the folder)", e.name);
            ++failures;
        } else {
            if (!g_quiet) printf("  %s\n", e.name);
            if (extract_entry(root, &e) != 0) ++failures;
        }
        free(e.name);
    }
    free(cd);
    return failures;
}

/* ----- after extraction */

static int run_wait(char *const argv[], const char *dir, int wait_for) {
    pid_t pid = fork();
    if (pid == 0) {
        if (dir && chdir(dir) != 0) _exit(127);
        execvp(argv[0], argv);
        _exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    if (wait_for && waitpid(pid, &status, 0) < 0) return -1;
    return wait_for ? status : 0;
}

/* Exec may name the target folder as $targetdir$. */
static char *exec_command(const char *exec, const char *target) {
    const char *v = "$targetdir$";
    char *out = strdup("");
    for (const char *p = exec; *p;) {
        char *next;
        if (!strncasecmp(p, v, strlen(v))) {
            next = concat(out, target);
            p += strlen(v);
        } else {
            char one[2] = {*p++, 0};
            next = concat(out, one);
        }
        free(out);
        out = next;
    }
    return out;
}

static void delete_made(int root) {
    char leaf[PATH_MAX];
    for (size_t i = g_made_count; i-- > 0;) {
        size_t k = strlen(g_made[i]);
        if (k && g_made[i][k - 1] == '/') g_made[i][k - 1] = 0;
        int dir = open_parent(root, g_made[i], 0, leaf);
        if (dir < 0) continue;
        if (unlinkat(dir, leaf, 0) != 0) unlinkat(dir, leaf, AT_REMOVEDIR);
        close(dir);
    }
}

/* Started from the desktop (no terminal, input from /dev/null or nothing), the program shows
 * itself in a terminal to ask there. Input from a pipe or a file is taken as the answer. */
static void relaunch_in_terminal(void) {
    struct stat in;
    if (isatty(STDIN_FILENO) || getenv("TP_SFX_TERMINAL")) return;
    if (fstat(STDIN_FILENO, &in) == 0 && !S_ISCHR(in.st_mode)) return;
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) return;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = 0;
    setenv("TP_SFX_TERMINAL", "1", 1);
    execlp("x-terminal-emulator", "x-terminal-emulator", "-e", self, (char *)0);
    execlp("xterm", "xterm", "-e", self, (char *)0);
}

int main(int argc, char **argv) {
    g_self = argc > 0 ? argv[0] : "sfx";
    struct settings st = {0};
    g_fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (g_fd < 0 || read_settings(&st) != 0) {
        fail_msg("no archive is attached to this program", 0);
        return 1;
    }
    g_quiet = st.no_gui;
    const char *given = argc > 1 ? argv[1] : 0;
    char *target;
    if (given) {
        target = strdup(given);
    } else if (st.path && *st.path) {
        target = expand_path(st.path);
    } else if (st.no_gui) {
        /* No folder and nobody to ask: a fresh temporary folder. */
        const char *tmp = getenv("TMPDIR");
        target = concat(tmp && *tmp ? tmp : "/tmp", "/sfx-XXXXXX");
        if (!mkdtemp(target)) {
            sys_msg("cannot make", target);
            return 1;
        }
    } else {
        /* A new folder named after the program, in the current folder. */
        const char *base = strrchr(g_self, '/');
        base = base ? base + 1 : g_self;
        char *name = strdup(base);
        char *dot = strstr(name, ".zip.exe");
        if (!dot) dot = strrchr(name, '.');
        if (dot && dot != name) *dot = 0;
        target = strdup(name);
        free(name);
    }
    int asking = !given && !st.auto_extract;
    if (asking) relaunch_in_terminal();
    int in_terminal = getenv("TP_SFX_TERMINAL") != 0;
    if (!g_quiet) {
        printf("%s\n\n", st.name && *st.name ? st.name : "Self-extracting archive");
        if (st.intro && *st.intro) printf("%s\n\n", st.intro);
        if (st.url && *st.url) printf("%s\n\n", st.url);
    }
    if (asking) {
        printf("Extract to [%s]: ", target);
        fflush(stdout);
        char line[PATH_MAX];
        if (fgets(line, sizeof line, stdin)) {
            line[strcspn(line, "\n")] = 0;
            if (*line) {
                free(target);
                target = expand_path(line);
            }
        }
    }
    int status = 1;
    int root = -1;
    if (make_folders(target) != 0 || (root = open(target, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
        sys_msg("cannot make the folder", target);
    } else {
        if (!g_quiet) printf("Extracting to %s\n", target);
        int failures = extract_zip(root);
        if (failures < 0) fail_msg("the attached archive is damaged", 0);
        status = failures != 0;
        if (!status && st.exec && *st.exec) {
            char *cmd = exec_command(st.exec, target);
            char *const sh[] = {"/bin/sh", "-c", cmd, 0};
            if (run_wait(sh, target, 1) != 0) fail_msg("the command after extraction failed", cmd);
            free(cmd);
        }
        if (!status && st.delete_after) delete_made(root);
        if (!status && st.open_folder && !st.delete_after) {
            char *const open_argv[] = {"xdg-open", target, 0};
            run_wait(open_argv, 0, 0);
        }
        if (!g_quiet) fputs(status ? "Extraction failed.\n" : "Done.\n", stdout);
    }
    if (in_terminal && !g_quiet) {
        printf("Press Enter to close.");
        fflush(stdout);
        getchar();
    }
    return status;
}
