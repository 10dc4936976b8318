"""The nginx configuration the README shows (docs/nginx-phonebook-web.conf), run by Debian's nginx
as an unprivileged process on a free port in front of two replicas of phonebook-web, each on its
own copy of the folder: answers as find's, through either replica; a new edition copied to each and
switched is served by both, and a cursor made by one is good at the other."""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import webtest  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CONF = os.path.join(HERE, "..", "..", "docs", "nginx-phonebook-web.conf")
README = os.path.join(HERE, "..", "..", "README.md")
NGINX = shutil.which("nginx") or "/usr/sbin/nginx"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@unittest.skipUnless(os.path.exists(NGINX), "nginx is not installed (scripts/install-deps.sh test)")
class NginxTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        os.chmod(cls.scratch.name, 0o755)
        city = os.path.join(cls.scratch.name, "city")
        webtest.build_city(city, records=2000, seed=3)
        cls.copies = [os.path.join(cls.scratch.name, f"copy{i}") for i in (1, 2)]
        for copy in cls.copies:
            shutil.copytree(city, copy, symlinks=True)
        cls.replicas = [webtest.Server(copy) for copy in cls.copies]
        cls.folder = cls.copies[0]

        with open(CONF, encoding="utf-8") as f:
            conf = f.read()
        cls.port = free_port()
        conf = conf.replace("listen 80;", f"listen 127.0.0.1:{cls.port};")
        conf = conf.replace("127.0.0.1:8080", f"127.0.0.1:{cls.replicas[0].port}")
        conf = conf.replace("127.0.0.1:8081", f"127.0.0.1:{cls.replicas[1].port}")
        prefix = os.path.join(cls.scratch.name, "nginx")
        os.makedirs(prefix)
        with open(os.path.join(prefix, "phonebook-web.conf"), "w", encoding="utf-8") as f:
            f.write(conf)
        temp = "".join(f"    {kind}_temp_path {prefix}/{kind};\n" for kind in ("client_body", "proxy", "fastcgi",
                                                                               "uwsgi", "scgi"))
        with open(os.path.join(prefix, "nginx.conf"), "w", encoding="utf-8") as f:
            f.write(f"worker_processes 1;\npid {prefix}/nginx.pid;\nerror_log {prefix}/error.log;\n"
                    f"events {{ worker_connections 256; }}\n"
                    f"http {{\n    access_log off;\n{temp}    include {prefix}/phonebook-web.conf;\n}}\n")
        # As root, nginx is made to run as nobody: its master never holds a privilege.
        drop = (["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else [])
        if drop:
            shutil.chown(prefix, 65534, 65534)
        cls.nginx = subprocess.Popen([*drop, NGINX, "-p", prefix, "-e", f"{prefix}/error.log", "-c",
                                      f"{prefix}/nginx.conf", "-g", "daemon off;"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for _ in range(200):
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", cls.port)) == 0:
                    break
            if cls.nginx.poll() is not None:
                raise RuntimeError("nginx did not start: " + cls.nginx.stderr.read().decode())
            time.sleep(0.05)
        cls.front = webtest.Server.__new__(webtest.Server)
        cls.front.port = cls.port

    @classmethod
    def tearDownClass(cls):
        cls.nginx.terminate()
        cls.nginx.wait(timeout=30)
        for replica in cls.replicas:
            replica.stop()
        cls.scratch.cleanup()

    def test_the_readme_shows_this_configuration(self):
        with open(README, encoding="utf-8") as f:
            readme = f.read()
        with open(CONF, encoding="utf-8") as f:
            conf = f.read()
        shown = "\n".join("    " + line if line else "" for line in conf.splitlines())
        self.assertIn(shown, readme)

    def test_answers_through_nginx_are_finds_from_both_replicas(self):
        before = [len(r.log().splitlines()) for r in self.replicas]
        for _ in range(6):
            status, page = self.front.json("/api/v1/find?" + webtest.query(name="ОВА", order="name", limit=1000))
            _, rows, _ = webtest.find_json(self.folder, "--name", "ОВА", "--order", "name")
            self.assertEqual((status, page["rows"]), (200, rows))
            status, headers, body = self.front.get("/export.csv?" + webtest.query(phone="0"))
            self.assertEqual(status, 200)
            self.assertEqual(body, subprocess.run([webtest.CLI, "find", "--dir", self.folder, "--format", "csv",
                                                   "--header", "--phone", "0"], capture_output=True).stdout)
        after = [len(r.log().splitlines()) for r in self.replicas]
        self.assertTrue(all(a > b for a, b in zip(after, before)), (before, after))
        status, headers, _ = self.front.get("/")
        self.assertEqual(headers["Content-Security-Policy"], "default-src 'self'")
        self.assertEqual(headers.get("Server"), "nginx")  # no version
        self.assertEqual(self.front.request("POST", "/api/v1/find", body=b"x")[0], 405)

    def test_zz_a_new_edition_copied_to_each_replica_then_switched(self):
        _, first = self.front.json("/api/v1/find?" + webtest.query(name="ОВ", limit=5))
        new = os.path.join(self.scratch.name, "new")
        webtest.build_city(new, records=2500, seed=9)
        for copy in self.copies:
            # Copied beside the served folder, then put in its place in one step.
            staged = copy + ".new"
            shutil.copytree(new, staged, symlinks=True)
            old = copy + ".old"
            os.rename(copy, old)
            os.rename(staged, copy)
            shutil.rmtree(old)
        editions = {self.front.json("/healthz")[1]["edition"] for _ in range(6)}
        self.assertEqual(len(editions), 1, editions)
        _, rows, _ = webtest.find_json(self.copies[1], "--name", "ОВ")
        _, page = self.front.json("/api/v1/find?" + webtest.query(name="ОВ", limit=5))
        self.assertEqual(page["rows"], rows[:5])
        # Pages made by either replica are good at the other: the edition is named by its bytes.
        seen = []
        while page["next"] and len(seen) < 4:
            status, page = self.front.json(page["next"])
            self.assertEqual(status, 200)
            seen += page["rows"]
        self.assertEqual(seen, rows[5:5 + len(seen)])
        self.assertEqual(self.front.json(first["next"])[0], 409)


if __name__ == "__main__":
    unittest.main()
