"""The JSON API against phonebook-cli find --format json on the same folder: a table of queries of
the three kinds in each order, paged through by "next", row for row; and bad input answered with
400 and the command line's message."""

import os
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
import webtest  # noqa: E402

ORDERS = [None, "phone", "name", "address"]

# (API parameters, find's options): each is asked in every order.
QUERIES = [
    ({"name": "иван"}, ["--name", "иван"]),
    ({"name": "ИВАНОВ"}, ["--name", "ИВАНОВ"]),
    ({"name": "<SCRIPT>"}, ["--name", "<SCRIPT>"]),
    ({"name": "& СЫН \"ООО\""}, ["--name", "& СЫН \"ООО\""]),
    ({"name": ""}, ["--name", ""]),
    ({"street": "мира ул."}, ["--street", "мира ул."]),
    ({"street": "Мира ул.", "house": "33-а"}, ["--street", "Мира ул.", "--house", "33-а"]),
    ({"street": "Мира ул.", "house": "33-А", "kvart": "7"}, ["--street", "Мира ул.", "--house", "33-А", "--kvart", "7"]),
    ({"street_number": "3"}, ["--street-number", "3"]),
    ({"street_number": "3", "kvart": "0"}, ["--street-number", "3", "--kvart", "0"]),
    ({"street_number": "0"}, ["--street-number", "0"]),
    ({"street_number": "3", "kvart": "70000"}, ["--street-number", "3", "--kvart", "70000"]),
    ({"phone": "00-00-00"}, ["--phone", "00-00-00"]),
    ({"phone": "10-10-11"}, ["--phone", "10-10-11"]),
    ({"phone": "101010"}, ["--phone", "101010"]),
    ({"phone": "99-99-99"}, ["--phone", "99-99-99"]),
]

# Refused by find for what they hold: the API says what find says.
REFUSED = [
    ({"phone": "12-ab-56"}, ["--phone", "12-ab-56"]),
    ({"phone": ""}, ["--phone", ""]),
    ({"street_number": "2", "kvart": "7а"}, ["--street-number", "2", "--kvart", "7а"]),
    ({"street": "Нет такой"}, ["--street", "Нет такой"]),
    ({"street": "мира"}, ["--street", "мира"]),
    ({"street": "\x1b[31m"}, ["--street", "\x1b[31m"]),
]

# Refused as usage: 400 with a message of its own, as find refuses them with exit 2.
BAD_USAGE = [
    ({}, []),
    ({"name": "А", "phone": "1"}, ["--name", "А", "--phone", "1"]),
    ({"name": "А", "house": "1"}, ["--name", "А", "--house", "1"]),
    ({"name": "А", "order": "bogus"}, ["--name", "А", "--order", "bogus"]),
    ({"street_number": "x"}, ["--street-number", "x"]),
    ({"name": "А", "limit": "0"}, None),
    ({"name": "А", "limit": "1001"}, None),
    ({"name": "А", "cursor": "nonsense"}, None),
    ({"name": "А", "color": "red"}, None),
    ({"name": "А" * 2000}, None),
]


class ApiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.scratch.name, "city")
        webtest.build_city(cls.folder)
        cls.server = webtest.Server(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.scratch.cleanup()

    def all_rows(self, params, limit):
        """Every row of the answer, page by page along "next"; and the count the first page gave."""
        status, page = self.server.json("/api/v1/find?" + webtest.query(**params, limit=limit))
        self.assertEqual(status, 200, page)
        count, rows = page["count"], list(page["rows"])
        pages = 1
        while page["next"] is not None:
            self.assertLessEqual(len(page["rows"]), limit)
            status, page = self.server.json(page["next"])
            self.assertEqual(status, 200, page)
            self.assertEqual(page["count"], count)
            rows += page["rows"]
            pages += 1
        self.assertEqual(pages, max(1, -(-count // limit)))
        return count, rows

    def test_the_queries_answer_as_find_in_every_order(self):
        for params, args in QUERIES:
            for order in ORDERS:
                with self.subTest(params=params, order=order):
                    p = dict(params, **({"order": order} if order else {}))
                    count, rows = self.all_rows(p, 1000)
                    code, expected, err = webtest.find_json(self.folder, *args,
                                                            *(["--order", order] if order else []))
                    self.assertEqual(rows, expected)
                    self.assertEqual(count, len(expected))
                    self.assertEqual(code, 0 if expected else 1, err)
                    if not expected:
                        self.assertEqual(err, "Записей с такими данными не найдено")

    def test_the_table_finds_something_of_each_kind(self):
        for params in ({"name": "ИВАНОВ"}, {"street": "Мира ул.", "house": "33-А"}, {"phone": "10-10-11"}):
            with self.subTest(params=params):
                self.assertGreater(self.all_rows(params, 1000)[0], 0)

    def test_text_that_is_not_utf8_is_in_no_name_and_no_street(self):
        for raw in ("name=%FF%ED%A0%80", "name=%D0", "street=%C0%80", "street_number=1&house=%FE"):
            with self.subTest(raw=raw):
                status, body = self.server.json("/api/v1/find?" + raw)
                if raw.startswith("street="):
                    self.assertEqual(status, 400)
                    self.assertIn("Unknown street: ", body["error"])
                    self.assertIn("\\x", webtest.json.dumps(body["error"]))
                else:
                    self.assertEqual((status, body["count"], body["rows"]), (200, 0, []))

    def test_small_pages_join_to_the_whole_answer(self):
        _, expected, _ = webtest.find_json(self.folder, "--name", "ОВА", "--order", "address")
        self.assertGreater(len(expected), 20)
        for limit in (1, 7, len(expected), len(expected) + 1):
            with self.subTest(limit=limit):
                count, rows = self.all_rows({"name": "ова", "order": "address"}, limit if limit > 1 else 50)
                self.assertEqual(rows, expected)

    def test_refused_queries_say_what_find_says(self):
        for params, args in REFUSED:
            with self.subTest(params=params):
                status, body = self.server.json("/api/v1/find?" + webtest.query(**params))
                code, _, err = webtest.find_json(self.folder, *args)
                self.assertEqual(code, 2)
                self.assertEqual(status, 400)
                self.assertEqual(body["error"], err)

    def test_bad_usage_is_400_as_find_refuses_it(self):
        for params, args in BAD_USAGE:
            with self.subTest(params=params):
                status, body = self.server.json("/api/v1/find?" + webtest.query(**params))
                self.assertEqual(status, 400)
                self.assertTrue(body["error"])
                self.assertLess(len(body["error"]), 200)
                if args is not None:
                    code, _, _ = webtest.find_json(self.folder, *args)
                    self.assertEqual(code, 2)

    def test_a_parameter_without_a_name_is_named_as_such(self):
        # An address typed by hand with && or a stray = in it.
        for path in ("/api/v1/find?name=A&&limit=5", "/api/v1/find?=x&name=A", "/search?&name=A"):
            with self.subTest(path=path):
                status, _, body = self.server.get(path)
                self.assertEqual(status, 400)
                self.assertIn("A parameter without a name", body.decode())

    def test_streets_as_the_streets_command_lists_them(self):
        for text in (None, "мира", "ПР.", "нет такой", "<"):
            with self.subTest(text=text):
                path = "/api/v1/streets" + ("?" + webtest.query(text=text) if text is not None else "")
                status, body = self.server.json(path)
                self.assertEqual(status, 200)
                done = webtest.subprocess.run([webtest.CLI, "streets", "--dir", self.folder,
                                               *([text] if text is not None else [])], capture_output=True)
                expected = [line.split("\t", 1) for line in done.stdout.decode().splitlines()]
                self.assertEqual([[str(r["number"]), r["street"]] for r in body["rows"]], expected)
                self.assertEqual(body["count"], len(expected))

    def test_the_health_names_the_edition(self):
        status, body = self.server.json("/healthz")
        self.assertEqual(status, 200)
        self.assertEqual(body["status"], "ok")
        self.assertRegex(body["edition"], r"^[0-9a-f]{16}$")
        code, rows, _ = webtest.find_json(self.folder, "--phone", "0")
        self.assertEqual(body["records"], len(rows))
        _, first = self.server.json("/api/v1/find?" + webtest.query(name="ИВАН", limit=1))
        cursor = urllib.parse.parse_qs(urllib.parse.urlparse(first["next"]).query)["cursor"][0]
        self.assertTrue(cursor.startswith(body["edition"] + "-"))


if __name__ == "__main__":
    unittest.main()
