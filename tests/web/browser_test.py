"""The pages in a real browser: Debian's Chromium, headless, driven by Selenium with keys as a user
would, on phonebook-web on a free port; axe-core run on the search page and on answer pages.

Needs chromium, chromium-driver and python3-selenium (Debian), and axe-core from npm at
$PHONEBOOK_AXE (scripts/test.sh installs it)."""

import os
import subprocess
import sys
import tempfile
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(__file__))
import webtest  # noqa: E402

AXE = os.environ.get("PHONEBOOK_AXE", "")
CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"


def skip_unless_ready():
    """Exit 77, which CTest counts as skipped, where the browser or its tools are missing: a build
    of the packages has none of them."""
    missing = [p for p in (CHROMIUM, DRIVER, AXE) if not p or not os.path.exists(p)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        print("skipped: missing " + ", ".join(missing or ["PHONEBOOK_AXE"]) +
              " (scripts/install-deps.sh test, and npm install axe-core as scripts/test.sh does)")
        sys.exit(77)


if __name__ == "__main__":
    skip_unless_ready()

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.common.exceptions import WebDriverException  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402


def grid_rows(driver):
    """The answer's rows as the table shows them."""
    return [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")]
            for row in driver.find_elements(By.CSS_SELECTOR, ".grid tbody tr")]


def cli_rows(folder, *args):
    """find's rows, the six texts as its tsv gives them (which the grid shows alike)."""
    out = subprocess.run([webtest.CLI, "find", "--dir", folder, *args], capture_output=True).stdout.decode()
    return [line.split("\t") for line in out.splitlines()]


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.scratch.name, "city")
        webtest.build_city(cls.folder, records=3000)
        cls.server = webtest.Server(cls.folder)
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--window-size=1280,900", "--lang=ru", f"--user-data-dir={cls.scratch.name}/profile"):
            options.add_argument(arg)
        cls.driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        cls.driver.set_page_load_timeout(60)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        cls.scratch.cleanup()

    def open(self, path="/"):
        self.driver.get(self.server.base + path)

    def focused(self):
        return self.driver.switch_to.active_element

    def press(self, *keys):
        self.focused().send_keys(*keys)

    def press_and_wait(self, *keys, element=None):
        """Keys that end in a new page (Enter on a form or a link): returns once it is loaded."""
        # A mark on the page that is there now: the new page has none. Asked while the page is
        # changing, the browser may answer with an error instead, which the wait takes as "not yet".
        self.driver.execute_script("window.phonebookOldPage = true;")
        (element or self.focused()).send_keys(*keys)
        WebDriverWait(self.driver, 30, ignored_exceptions=[WebDriverException]).until(
            lambda d: d.execute_script("return window.phonebookOldPage === undefined && "
                                       "document.readyState === 'complete'"))

    def tab_to(self, element_id):
        """Tab from the top of the page until the field has the focus, as a keyboard user gets there."""
        if not self.driver.current_url.startswith(self.server.base):
            self.open()
        self.driver.find_element(By.TAG_NAME, "body").click()
        for _ in range(60):
            self.press(Keys.TAB)
            if self.focused().get_attribute("id") == element_id:
                return
        self.fail(f"Tab never reaches #{element_id}")

    def axe_violations(self):
        with open(AXE, encoding="utf-8") as f:
            self.driver.execute_script(f.read())
        result = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {resultTypes: ['violations']}).then(r => done(r.violations), e => done(String(e)));")
        self.assertIsInstance(result, list, result)
        return [(v["id"], [n["target"] for n in v["nodes"]][:3]) for v in result]

    def test_the_search_page(self):
        self.open()
        self.assertEqual(self.driver.title, "Телефоны города Гранитска")
        self.assertEqual(self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang"), "ru")
        # Every field has its label.
        for field in self.driver.find_elements(By.CSS_SELECTOR, "input, select"):
            label = self.driver.find_elements(By.CSS_SELECTOR, f"label[for='{field.get_attribute('id')}']")
            self.assertEqual(len(label), 1, field.get_attribute("outerHTML")[:80])
        self.assertEqual(self.axe_violations(), [])

    def test_a_name_search_in_an_order_and_its_pages(self):
        self.open()
        self.tab_to("name")
        self.press("ова")
        self.press(Keys.TAB)  # the order
        self.assertEqual(self.focused().get_attribute("id"), "name-order")
        self.press("по а")  # "По адресу", as a list box takes what is typed
        self.assertEqual(Select(self.focused()).first_selected_option.get_attribute("value"), "address")
        self.press_and_wait(Keys.TAB, Keys.ENTER)
        self.assertIn("/search?name=", self.driver.current_url)
        expected = cli_rows(self.folder, "--name", "ова", "--order", "address")
        self.assertGreater(len(expected), 200)
        heading = self.driver.find_element(By.ID, "answer").text
        self.assertEqual(heading, f"Найдено записей: {len(expected)}")
        self.assertEqual([th.text for th in self.driver.find_elements(By.CSS_SELECTOR, "th[scope=col]")],
                         ["№ телефона", "Имя, организация", "Улица", "Дом", "Кварт", "Индекс"])
        self.assertEqual(grid_rows(self.driver), expected[:100])
        self.assertEqual(self.driver.find_element(By.ID, "name").get_attribute("value"), "ова")
        self.assertEqual(self.axe_violations(), [])

        # The next page, then back, by the links' keys.
        self.press_and_wait(Keys.ENTER, element=self.driver.find_element(By.CSS_SELECTOR, "a[rel=next]"))
        self.assertEqual(grid_rows(self.driver), expected[100:200])
        self.press_and_wait(Keys.ENTER, element=self.driver.find_element(By.CSS_SELECTOR, "a[rel=prev]"))
        self.assertEqual(grid_rows(self.driver), expected[:100])

        # The whole answer as CSV: the bytes of find --format csv --header.
        href = self.driver.find_element(By.LINK_TEXT, "Весь ответ в CSV").get_attribute("href")
        with urllib.request.urlopen(href, timeout=30) as response:
            body = response.read()
        csv = subprocess.run([webtest.CLI, "find", "--dir", self.folder, "--format", "csv", "--header", "--name", "ова",
                              "--order", "address"], capture_output=True).stdout
        self.assertEqual(body, csv)

    def test_an_address_search_with_the_street_list(self):
        self.open()
        self.tab_to("street")
        self.press("мира у")
        self.assertEqual(Select(self.focused()).first_selected_option.text, "Мира ул.")
        self.press_and_wait(Keys.TAB, "33-а", Keys.TAB, "7", Keys.ENTER)
        self.assertEqual(grid_rows(self.driver), cli_rows(self.folder, "--street", "Мира ул.", "--house", "33-А",
                                                          "--kvart", "7"))
        self.assertEqual(len(grid_rows(self.driver)), 1)
        # An apartment that is not a number: the command line's words.
        self.tab_to("kvart")
        self.press(Keys.CONTROL, "a")
        self.press_and_wait("7а", Keys.ENTER)
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, "[role=alert]").text,
                         "'7а' is not a valid integer value.")
        self.assertEqual(self.axe_violations(), [])

    def test_a_phone_search_and_nothing_found(self):
        self.open()
        self.tab_to("phone")
        self.press(Keys.CONTROL, "a")
        self.press_and_wait("10-10-12", Keys.ENTER)
        self.assertEqual(grid_rows(self.driver), cli_rows(self.folder, "--phone", "10-10-12"))
        self.assertEqual(grid_rows(self.driver)[0][1], "ПЕТРОВ И.И.")
        self.tab_to("phone")
        self.press(Keys.CONTROL, "a")
        self.press_and_wait("99-99-98", Keys.ENTER)
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, ".answer [role=status]").text,
                         "Записей с такими данными не найдено")
        self.assertEqual(self.axe_violations(), [])

    def test_a_phone_screen_reads_the_page(self):
        self.driver.set_window_size(390, 844)
        try:
            self.open("/search?name=%D0%9E%D0%92%D0%90")
            width = self.driver.execute_script("return document.documentElement.scrollWidth")
            inner = self.driver.execute_script("return window.innerWidth")
            self.assertLessEqual(width, inner)  # the table scrolls inside its own box
            self.assertEqual(self.axe_violations(), [])
        finally:
            self.driver.set_window_size(1280, 900)

    def test_zz_a_search_after_a_rebuild(self):
        self.open("/search?name=%D0%98%D0%92%D0%90%D0%9D")
        webtest.build_city(self.folder, records=2000, seed=11)
        self.tab_to("name")
        self.press(Keys.CONTROL, "a")
        self.press_and_wait("иван", Keys.ENTER)
        self.assertEqual(grid_rows(self.driver), cli_rows(self.folder, "--name", "иван")[:100])


if __name__ == "__main__":
    unittest.main()
