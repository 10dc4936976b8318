"""Editions: a build of the served folder is taken up by the next request, a cursor of the old
edition says the directory changed and starts again, the CSV is the bytes of find's, and an old
set is let go once nothing reads it, so the folder does not fill with editions."""

import glob
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import webtest  # noqa: E402


class EditionTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.scratch.name, "city")
        webtest.build_city(self.folder, records=2000, seed=1)
        self.server = webtest.Server(self.folder)

    def tearDown(self):
        self.server.stop()
        self.scratch.cleanup()

    def edition(self):
        return self.server.json("/healthz")[1]["edition"]

    def test_a_build_is_answered_from_at_the_next_request(self):
        first = self.edition()
        _, page = self.server.json("/api/v1/find?" + webtest.query(name="ОВ", limit=10))
        old_next = page["next"]
        status, _, body = self.server.get("/search?" + webtest.query(name="ОВ"))
        old_page_link = re.search(r'rel="next" href="([^"]+)"', body.decode()).group(1).replace("&amp;", "&")

        webtest.build_city(self.folder, records=2500, seed=2)
        second = self.edition()
        self.assertNotEqual(first, second)
        _, rows, _ = webtest.find_json(self.folder, "--name", "ов")
        _, page = self.server.json("/api/v1/find?" + webtest.query(name="ов", limit=1000))
        self.assertEqual(page["count"], len(rows))
        self.assertEqual(page["rows"], rows[:1000])
        self.assertEqual(page["edition"], second)

        # A page of the old edition: the API says so and where the search starts again...
        status, body = self.server.json(old_next)
        self.assertEqual(status, 409)
        self.assertIn("changed", body["error"])
        status, page = self.server.json(body["restart"])
        self.assertEqual((status, page["rows"]), (200, rows[:10]))
        # ...and the page shows the first rows of the new one with a word of why.
        status, _, body = self.server.get(old_page_link)
        self.assertEqual(status, 200)
        self.assertIn("Справочник обновился: поиск начат сначала.", body.decode())
        self.assertIn("Записи с 1 по 100", body.decode())

    def test_the_csv_is_finds_and_old_sets_are_let_go(self):
        for seed in (3, 4, 5):
            for params, args in [({"name": "ИВАН", "order": "name"}, ["--name", "ИВАН", "--order", "name"]),
                                 ({"phone": "0", "order": "address"}, ["--phone", "0", "--order", "address"])]:
                status, headers, body = self.server.get("/export.csv?" + webtest.query(**params))
                expected = subprocess.run([webtest.CLI, "find", "--dir", self.folder, "--format", "csv", "--header",
                                           *args], capture_output=True).stdout
                self.assertEqual(status, 200)
                self.assertTrue(headers["Content-Type"].startswith("text/csv"))
                self.assertEqual(body, expected)
            webtest.build_city(self.folder, records=1500, seed=seed)
        self.server.get("/healthz")
        webtest.build_city(self.folder, records=1500, seed=6)
        self.server.get("/healthz")
        # The set served and at most the one before it, which the server let go of when it took
        # up the new one; a build removes a set nobody holds.
        sets = glob.glob(os.path.join(self.folder, ".phonebook", "set.*"))
        self.assertLessEqual(len(sets), 2, sets)

    def test_a_broken_new_edition_leaves_the_old_one_served(self):
        first = self.edition()
        plain = os.path.join(self.scratch.name, "plain")
        os.mkdir(plain)
        server = webtest.Server(self.folder)
        server.stop()
        # A folder of plain files, one of which goes missing: the edition served stays.
        for name in ("Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"):
            with open(os.path.join(self.folder, name), "rb") as f, open(os.path.join(plain, name), "wb") as g:
                g.write(f.read())
        with webtest.Server(plain) as server:
            before = server.json("/healthz")[1]
            os.unlink(os.path.join(plain, "Address.dbn"))
            time.sleep(0.01)  # the folder is looked at once a millisecond at the most
            status, after = server.json("/healthz")
            self.assertEqual((status, after), (200, before))
            self.assertEqual(server.json("/api/v1/find?name=%D0%90")[0], 200)
            self.assertIn("a new edition not taken up: Cannot open file", server.log())
        self.assertEqual(self.edition(), first)


if __name__ == "__main__":
    unittest.main()
