"""Many idle and slow connections leave the others answered: with 1,000 idle keep-alive
connections and 100 clients sending their headers a byte a second held open, a new client's
search is answered, and answers as find does. The time it took is printed; bench/README.md has the
figure measured beside its bound."""

import os
import resource
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import webtest  # noqa: E402

IDLE = 1000
SLOW = 100


class CrowdTest(unittest.TestCase):
    def test_a_new_client_is_answered_beside_idle_and_slow_ones(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard < IDLE + SLOW + 100:
            self.skipTest(f"this process may hold only {hard} descriptors")
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        with tempfile.TemporaryDirectory() as scratch:
            folder = os.path.join(scratch, "city")
            webtest.build_city(folder, records=20000)
            with webtest.Server(folder, "--threads", "4") as server:
                held = []
                try:
                    for _ in range(IDLE):
                        s = socket.create_connection(("127.0.0.1", server.port), timeout=30)
                        s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
                        held.append(s)
                    for s in held:
                        self.assertTrue(s.recv(4096).startswith(b"HTTP/1.1 200"))
                    slow = [socket.create_connection(("127.0.0.1", server.port), timeout=30) for _ in range(SLOW)]
                    held += slow
                    request = b"GET /search?name=%D0%98%D0%92 HTTP/1.1\r\nHost: slow\r\nX-Pad: " + b"x" * 50
                    stop = threading.Event()

                    def drip():
                        for k in range(len(request)):
                            if stop.wait(1.0):
                                return
                            for s in slow:
                                s.sendall(request[k:k + 1])

                    dripper = threading.Thread(target=drip)
                    dripper.start()
                    try:
                        time.sleep(2.5)
                        began = time.monotonic()
                        status, page = server.json("/api/v1/find?" + webtest.query(name="ИВАН", limit=1000))
                        took = time.monotonic() - began
                    finally:
                        stop.set()
                        dripper.join()
                    _, rows, _ = webtest.find_json(folder, "--name", "ИВАН")
                    self.assertEqual((status, page["rows"]), (200, rows[:1000]))
                    print(f"a new client's search beside {IDLE} idle and {SLOW} slow connections: "
                          f"{took * 1000:.1f} ms", file=sys.stderr)
                    # The idle connections are still served.
                    held[0].sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
                    self.assertTrue(held[0].recv(4096).startswith(b"HTTP/1.1 200"))
                finally:
                    for s in held:
                        s.close()

    def test_the_bounds_on_connections_hold(self):
        # Past a bound a new connection is closed unanswered, and those held are answered still.
        def answered(s):
            try:
                s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
                return s.recv(4096).startswith(b"HTTP/1.1 200")
            except OSError:
                return False

        with tempfile.TemporaryDirectory() as scratch:
            folder = os.path.join(scratch, "city")
            webtest.build_city(folder, records=100)
            for option in ("--max-connections", "--per-address"):
                with self.subTest(option=option), webtest.Server(folder, "--threads", "3", option, "4") as server:
                    held = [socket.create_connection(("127.0.0.1", server.port), timeout=10) for _ in range(4)]
                    try:
                        self.assertEqual([answered(s) for s in held], [True] * 4)
                        extra = socket.create_connection(("127.0.0.1", server.port), timeout=10)
                        held.append(extra)
                        self.assertFalse(answered(extra))
                        self.assertEqual([answered(s) for s in held[:4]], [True] * 4)
                    finally:
                        for s in held:
                            s.close()
                    # Once they are let go, new ones are taken again.
                    for _ in range(100):
                        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
                            if answered(s):
                                break
                        time.sleep(0.05)
                    else:
                        self.fail("no connection taken after the others were let go")


if __name__ == "__main__":
    unittest.main()
