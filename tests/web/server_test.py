"""phonebook-web as a program: its options and refusals at start, the log of its requests (which
never holds what was searched for), and what it refuses to serve."""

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


def run_web(*args, timeout=30):
    return subprocess.run([webtest.WEB, *args], capture_output=True, timeout=timeout)


class StartTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.scratch.name, "city")
        webtest.build_city(cls.folder, records=300)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_help_and_version(self):
        done = run_web("--help")
        self.assertEqual(done.returncode, 0)
        for option in ("--listen", "DIR", "--max-connections", "--timeout"):
            self.assertIn(option, done.stdout.decode())
        done = run_web("--version")
        self.assertEqual(done.returncode, 0)
        self.assertRegex(done.stdout.decode(), r"^phonebook-web \d+\.\d+\.\d+\n$")

    def test_refusals_at_start_are_one_line_and_exit_2(self):
        plain = os.path.join(self.scratch.name, "plain")
        open(plain, "w").close()
        broken = os.path.join(self.scratch.name, "broken")
        shutil.copytree(self.folder, broken, symlinks=False)
        os.unlink(os.path.join(broken, "Address.dbs"))
        for args, message in [
            ([os.path.join(self.scratch.name, "none")], r"^No such folder: .*none$"),
            ([plain], r"^Not a folder: .*plain$"),
            ([broken], r"^Cannot open file .*broken/Address\.dbs\.$"),
            (["--listen", "localhost:8080", self.folder], r"^--listen: "),
            (["--listen", "127.0.0.1:99999", self.folder], r"^--listen: "),
            (["--bogus", self.folder], r"--bogus"),
            # Numbers are decimal: no hexadecimal, as phonebook-cli reads them.
            (["--threads", "0x10", self.folder], r"^--threads: Value 0x10 not in range 1 to 1024; see "),
            (["--timeout", "1e1", self.folder], r"^--timeout: Value 1e1 not in range 1 to 3600; see "),
        ]:
            with self.subTest(args=args):
                done = run_web(*args)
                self.assertEqual(done.returncode, 2)
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertRegex(lines[0], message)

    def test_a_port_in_use(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            done = run_web("--listen", f"127.0.0.1:{port}", self.folder)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr.decode(), f"Cannot listen on 127.0.0.1:{port}: Address already in use\n")

    def test_numbers_with_leading_zeros_are_decimal(self):
        # The C way would take 010 as 8 and refuse 08 as no number.
        with webtest.Server(self.folder, "--threads", "08", "--timeout", "010") as server:
            with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
                s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
                self.assertTrue(s.recv(4096).startswith(b"HTTP/1.1 200"))

    def test_the_current_folder_by_default(self):
        log = tempfile.TemporaryFile()
        process = subprocess.Popen([webtest.WEB, "--listen", "127.0.0.1:0"], cwd=self.folder, stderr=log)
        try:
            for _ in range(300):
                log.seek(0)
                if b"on http://" in log.read():
                    break
                process.wait(timeout=0.05) if process.poll() is not None else None
                subprocess.run(["sleep", "0.05"])
            log.seek(0)
            self.assertRegex(log.read().decode(), r"^phonebook-web \S+: 304 records, edition [0-9a-f]{16}, on ")
        finally:
            process.terminate()
            self.assertEqual(process.wait(timeout=30), 0)


class SlowClientTest(unittest.TestCase):
    def test_headers_or_a_body_sent_a_byte_at_a_time_are_cut_off_at_the_request_deadline(self):
        # A GET's body is read and let go, and its bytes must not keep the request's deadline off.
        slowly = {"headers": (b"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Pad: ", b"x" * 40),
                  "body": (b"GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n", b"x" * 40)}
        with tempfile.TemporaryDirectory() as scratch:
            folder = os.path.join(scratch, "city")
            webtest.build_city(folder, records=100)
            with webtest.Server(folder, "--request-timeout", "1") as server:
                for part, (start, rest) in slowly.items():
                    with self.subTest(part=part):
                        self.assert_cut_off(server, start, rest)

    def assert_cut_off(self, server, start, rest):
        slow = socket.create_connection(("127.0.0.1", server.port), timeout=10)
        kept = socket.create_connection(("127.0.0.1", server.port), timeout=10)
        began = time.monotonic()
        closed = False
        try:
            slow.sendall(start)
            for byte in rest:
                slow.sendall(bytes([byte]))
                time.sleep(0.2)
                # A client that asks in time on another connection is answered meanwhile.
                kept.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
                self.assertTrue(kept.recv(4096).startswith(b"HTTP/1.1 200"))
        except (BrokenPipeError, ConnectionResetError):
            closed = True
        if not closed:
            slow.settimeout(1)
            try:
                closed = slow.recv(4096) == b""
            except socket.timeout:
                closed = False
            except ConnectionResetError:
                closed = True
        took = time.monotonic() - began
        slow.close()
        kept.close()
        self.assertTrue(closed)
        self.assertLess(took, 8)  # a bound of the test's own, not a figure


class RequestTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.scratch.name, "city")
        webtest.build_city(cls.folder, records=300)
        cls.server = webtest.Server(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.scratch.cleanup()

    def test_the_log_has_a_line_a_request_and_no_query(self):
        secret = "ЗАСЕКРЕЧЕННЫЙ"
        # A server of its own: a request's line is written once its answer is sent, so another
        # test's could come in between.
        with webtest.Server(self.folder) as server:
            server.get("/api/v1/find?" + webtest.query(name=secret))
            server.get("/search?" + webtest.query(name=secret, order="name"))
            server.get("/export.csv?" + webtest.query(street="Мира ул.", house=secret))
            server.get("/nowhere/" + webtest.urllib.parse.quote(secret))
            server.request("DELETE", "/?" + webtest.query(name=secret))
            server.get("/healthz%00?" + webtest.query(name=secret))
            for _ in range(200):
                log = server.log()
                if len(log.splitlines()) >= 7:
                    break
                time.sleep(0.05)
        lines = log.splitlines()[1:]
        self.assertEqual(len(lines), 6, log)
        shape = r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (GET|DELETE) \S+ \d{3} \d+\.\d{3}ms$"
        for line in lines:
            self.assertRegex(line, shape)
        # In the order the answers were sent, which the threads may change.
        self.assertEqual(sorted(line.split()[1:4] for line in lines),
                         sorted([["GET", "/api/v1/find", "200"], ["GET", "/search", "200"],
                                 ["GET", "/export.csv", "200"], ["GET", "/nowhere/" + secret, "404"],
                                 ["DELETE", "/", "405"], ["GET", "/healthz%00", "404"]]))
        self.assertNotIn(secret, "\n".join(line for line in lines if "/nowhere/" not in line))
        self.assertNotIn(webtest.query(name=secret).split("=")[1], log)

    def test_only_get_and_head(self):
        for method in ("POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "PROPFIND"):
            with self.subTest(method=method):
                status, headers, _ = self.server.request(method, "/api/v1/find?name=%D0%90", body=b"x=1")
                self.assertEqual(status, 405)
                self.assertEqual(headers.get("Allow"), "GET, HEAD")
        status, headers, body = self.server.request("HEAD", "/")
        self.assertEqual((status, body), (200, b""))
        self.assertTrue(headers["Content-Type"].startswith("text/html"))

    def test_a_head_answer_has_no_body_and_the_connection_goes_on(self):
        # A byte after a HEAD answer's headers would be read as the start of the next answer.
        for path in ("/export.csv?name=%D0%90", "/search?name=%D0%90", "/api/v1/find?name=%D0%90", "/nowhere"):
            with self.subTest(path=path):
                with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as s:
                    s.sendall(f"HEAD {path} HTTP/1.1\r\nHost: x\r\n\r\n".encode() +
                              b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                    answer = b""
                    while chunk := s.recv(65536):
                        answer += chunk
                head, _, rest = answer.partition(b"\r\n\r\n")
                self.assertRegex(head, rb"^HTTP/1\.1 \d{3} ")
                self.assertNotRegex(head, rb"(?i)\r\ncontent-length: 0\r\n")
                # Either the next answer follows at once, or the connection ended with the HEAD's.
                self.assertTrue(rest.startswith(b"HTTP/1.1 200") or rest == b"", rest[:40])

    def test_every_answer_carries_the_safety_headers_and_no_server_version(self):
        for path in ("/", "/search?name=%D0%90", "/api/v1/find?name=%D0%90", "/style.css", "/nowhere", "/export.csv?name=%D0%90",
                     "/api/v1/find"):
            with self.subTest(path=path):
                _, headers, _ = self.server.get(path)
                self.assertEqual(headers["Content-Security-Policy"], "default-src 'self'")
                self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
                self.assertNotIn("Server", headers)
                self.assertNotIn("X-Powered-By", headers)

    def test_no_path_reaches_the_file_system(self):
        for path in ("/Address.dbd", "/../Address.dbd", "/%2e%2e/%2e%2e/etc/passwd", "/etc/passwd",
                     "//etc/passwd", "/style.css/../Address.dbs", "/.phonebook/current/Address.dbn",
                     "/api/v1/../../Address.dbd", "/search/../../../etc/passwd", "/web/page.cpp"):
            with self.subTest(path=path):
                status, headers, body = self.server.get(path)
                self.assertEqual(status, 404)
                self.assertTrue(headers["Content-Type"].startswith("text/html"))
                self.assertIn("Страница не найдена".encode(), body)

    def test_a_path_with_an_escaped_nul_is_no_path(self):
        # Unescaped, such a path would end at its NUL and be taken for the part before it.
        for path in ("/healthz%00", "/%00", "/api/v1/find%00?name=%D0%90", "/api/v1/find%00.json?name=%D0%90",
                     "/style.css%00", "/search%00/x?name=%D0%90"):
            with self.subTest(path=path):
                status, headers, body = self.server.get(path)
                self.assertEqual(status, 404)
                self.assertIn("Страница не найдена".encode(), body)
        # In a query's value the NUL is a byte of the text sought, which no name holds.
        status, page = self.server.json("/api/v1/find?name=%D0%90%00")
        self.assertEqual((status, page["count"]), (200, 0))
        status, _, _ = self.server.get("/healthz?x=%00")
        self.assertEqual(status, 200)

    def test_oversized_requests_are_refused(self):
        status, _, _ = self.server.get("/search?name=" + "%D0%90" * 1000)
        self.assertEqual(status, 400)
        status, _, _ = self.server.get("/?" + "a=1&" * 40)
        self.assertEqual(status, 400)
        # The request line and headers have a bound of their own, which a proxy's usual ones fit in.
        status, _, _ = self.server.get("/search?name=" + "A" * 40000)
        self.assertIn(status, (413, 414, 431))
        status, _, _ = self.server.request("GET", "/", headers={"X-Long": "x" * 40000})
        self.assertIn(status, (413, 431))
        # The server goes on.
        self.assertEqual(self.server.get("/healthz")[0], 200)

    def assertIn(self, part, whole, msg=None):  # a page is too long to be shown whole
        if part not in whole:
            self.fail(msg or f"{part!r} not in the answer")

    def test_hostile_text_in_the_data_is_escaped(self):
        status, _, body = self.server.get("/search?" + webtest.query(name="ИВАНОВ"))
        page = body.decode()
        self.assertEqual(status, 200)
        self.assertNotIn("<script", page.lower())
        self.assertNotIn("<b>Мира", page)
        self.assertIn("<td>&lt;SCRIPT&gt;ALERT(&quot;X&quot;)&lt;/SCRIPT&gt; ИВАНОВ</td>", page)
        self.assertIn("ИВАНОВ &amp; СЫН &quot;ООО&quot;", page)
        self.assertIn("&lt;b&gt;Мира&lt;/b&gt; ул.", page)
        status, _, body = self.server.get("/search?" + webtest.query(name="ПЕТРОВ"))
        self.assertIn("<td>ПЕТРОВ И.И.</td>", body.decode())  # the TAB as the grid shows it

    def test_hostile_queries_are_answered_with_escaped_text_or_400(self):
        for params in ({"name": "<script>alert(1)</script>"}, {"street": "<img src=x onerror=alert(1)>"},
                       {"phone": "\"><script>"}, {"name": "\x00\x01\x1b[2J"}, {"street_number": "1", "kvart": "'\""}):
            with self.subTest(params=params):
                status, _, body = self.server.get("/search?" + webtest.query(**params))
                self.assertIn(status, (200, 400))
                page = body.decode()
                self.assertNotRegex(page, r"<(script|img)")
                self.assertNotIn("\x1b", page)
                self.assertTrue(page.rstrip().endswith("</html>"))
        status, _, body = self.server.get("/search?name=%FF%FE%80")
        self.assertEqual(status, 200)
        body.decode()  # the page is UTF-8 whatever came in


if __name__ == "__main__":
    unittest.main()
