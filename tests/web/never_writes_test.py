"""phonebook-web never writes: run under strace over a copy of a built folder while its pages, API
and CSV are asked for and a new edition is taken up, it opens no file for writing and creates,
renames, links or removes nothing; the folder's files are as they were."""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import webtest  # noqa: E402

CALLS = "openat,open,creat,truncate,ftruncate,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,link,linkat," \
        "symlink,symlinkat,chmod,fchmod,fchmodat,chown,fchown,fchownat,utimensat"


def snapshot(folder):
    state = []
    for root, dirs, files in os.walk(folder):
        for name in sorted(dirs + files):
            path = os.path.join(root, name)
            st = os.lstat(path)
            if os.path.islink(path):
                digest = os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            else:
                digest = ""
            state.append((os.path.relpath(path, folder), st.st_size, st.st_mtime_ns, st.st_mode, digest))
    return sorted(state)


@unittest.skipUnless(shutil.which("strace"), "strace is not installed (scripts/install-deps.sh test)")
class NeverWritesTest(unittest.TestCase):
    def test_nothing_is_written(self):
        with tempfile.TemporaryDirectory() as scratch:
            folder = os.path.join(scratch, "city")
            webtest.build_city(folder, records=1000)
            before = snapshot(folder)
            trace = os.path.join(scratch, "trace")
            real_web = webtest.WEB
            wrapper = os.path.join(scratch, "traced-web")
            with open(wrapper, "w") as f:
                f.write(f"#!/bin/sh\nexec strace -f -qq -e trace={CALLS} -o {trace} {real_web} \"$@\"\n")
            os.chmod(wrapper, 0o755)
            env = os.environ.get("ASAN_OPTIONS", "")
            os.environ["ASAN_OPTIONS"] = (env + ":" if env else "") + "detect_leaks=0"
            webtest.WEB = wrapper
            try:
                with webtest.Server(folder) as server:
                    for path in ("/", "/search?name=%D0%98%D0%92", "/api/v1/find?phone=0&order=address",
                                 "/export.csv?phone=0&order=name", "/api/v1/streets", "/healthz", "/style.css"):
                        self.assertEqual(server.get(path)[0], 200, path)
                    # A new edition is built beside it by another program, then taken up.
                    other = os.path.join(scratch, "other")
                    webtest.build_city(other, records=500, seed=5)
                    shutil.rmtree(folder)
                    shutil.copytree(other, folder, symlinks=True)
                    before = snapshot(folder)
                    time.sleep(0.01)
                    self.assertEqual(server.json("/healthz")[1]["records"], 500 + len(webtest.HOSTILE_ROWS))
                    self.assertEqual(server.get("/api/v1/find?name=%D0%90")[0], 200)
                    # The signal goes to the server, not to strace, which then ends with it.
                    with open(f"/proc/{server.process.pid}/task/{server.process.pid}/children") as f:
                        for child in f.read().split():
                            os.kill(int(child), 15)
                    self.assertEqual(server.process.wait(timeout=30), 0)
            finally:
                webtest.WEB = real_web
            self.assertEqual(snapshot(folder), before)
            writes = []
            with open(trace) as f:
                lines = f.readlines()
            # The trace saw the server read its files, the new edition's too.
            self.assertGreaterEqual(sum("Address.dbd" in line and "O_RDONLY" in line for line in lines), 2)
            for line in lines:
                call = re.match(r"^\d+\s+(\w+)\(", line)
                if not call or "ENOENT" in line or "<unfinished" in line:
                    continue
                name = call.group(1)
                if name in ("open", "openat"):
                    if re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", line) and "/dev/" not in line:
                        writes.append(line.strip())
                elif not line.rstrip().endswith("= -1 EPERM (Operation not permitted)"):
                    writes.append(line.strip())
            self.assertEqual(writes, [])


if __name__ == "__main__":
    unittest.main()
