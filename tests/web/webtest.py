"""What the web tests share: a small city built from a CSV, phonebook-web started on a free port
of 127.0.0.1 and stopped again, and HTTP asked for without any library beyond Python's own."""

import http.client
import json
import os
import re
import subprocess
import tempfile
import time
import urllib.parse

WEB = os.environ.get("PHONEBOOK_WEB", "phonebook-web")
CLI = os.environ.get("PHONEBOOK_CLI", "phonebook-cli")

# Lines a hostile page or terminal would trip over: markup and script in a name and a street, a
# quote, a control byte, and the texts the searches below look for.
HOSTILE_ROWS = [
    ("101010", '<script>alert("x")</script> ИВАНОВ', "<b>Мира</b> ул.", "1", "1", "100"),
    ("101011", "ИВАНОВ & СЫН \"ООО\"", "Мира ул.", "33-А", "7", "101"),
    ("101012", "ПЕТРОВ\tИ.И.", "Мира ул.", "33-А", "8", "102"),
    ("101013", "'ONERROR=ALERT(1)", "Ленина пр.", "2", "0", "-1"),
]


def build_city(folder, records=3000, seed=7, extra=HOSTILE_ROWS):
    """A city of the demo's lines and the hostile ones, built as build writes a folder."""
    with tempfile.TemporaryDirectory() as scratch:
        demo = os.path.join(scratch, "demo")
        subprocess.run([CLI, "sample", "--out", demo, "--records", str(records), "--seed", str(seed)],
                       check=True, stdout=subprocess.DEVNULL)
        csv_text = subprocess.run([CLI, "export", "--dir", demo], check=True, capture_output=True).stdout
        lines = csv_text.decode().splitlines()
        for row in extra:
            lines.append(",".join('"' + f.replace('"', '""') + '"' for f in row))
        path = os.path.join(scratch, "city.csv")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([CLI, "build", "--out", folder, path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


class Server:
    """phonebook-web on a free port; its stderr kept in a file for the log checks."""

    def __init__(self, folder, *args):
        self.log_file = tempfile.NamedTemporaryFile(prefix="phonebook-web-", suffix=".log", delete=False)
        self.process = subprocess.Popen([WEB, "--listen", "127.0.0.1:0", *args, folder],
                                        stdout=subprocess.DEVNULL, stderr=self.log_file)
        deadline = time.monotonic() + 30
        self.port = None
        while self.port is None:
            match = re.search(r"on http://127\.0\.0\.1:(\d+)/", self.log())
            if match:
                self.port = int(match.group(1))
            elif self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("phonebook-web did not start: " + self.log())
            else:
                time.sleep(0.05)
        self.base = f"http://127.0.0.1:{self.port}"

    def log(self):
        with open(self.log_file.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def request(self, method, path, headers=None, body=None):
        """(status, headers, body bytes) of one request on a connection of its own."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def get(self, path):
        return self.request("GET", path)

    def json(self, path):
        status, _, body = self.get(path)
        return status, json.loads(body)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        self.log_file.close()
        os.unlink(self.log_file.name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def query(**params):
    return urllib.parse.urlencode(params)


def find_json(folder, *args):
    """(exit code, rows, stderr) of phonebook-cli find --format json."""
    done = subprocess.run([CLI, "find", "--dir", folder, "--format", "json", *args], capture_output=True)
    rows = [json.loads(line) for line in done.stdout.decode().splitlines()]
    return done.returncode, rows, done.stderr.decode().strip()
