#!/usr/bin/env python3
"""The real browser read through AT-SPI, as a screen reader (Orca) reads it.

Under a virtual X server of its own, with a session bus and an accessibility bus of its own, it
starts the browser on a small demo city and checks: a table named "Список абонентов" of six columns
with their titles as column headers, and no rows before a search; after F5 Enter Enter as many rows
as the city has lines, the row the user stands on selected, its cells the texts phonebook-cli lists,
its phone cell focused; focus and selection following the current row; every field of each dialog
page named by its label (the name field by its page's title), the pages by their titles, the
buttons by their captions; the window's class that of the desktop entry and its icon in every
installed size.

It listens to the focus events as a reader does, and at each step (a search of everything, a
narrowing search, a sort, a cancelled dialog, a search that finds nothing and the sort that repeats
it) the last one must name the row the user stands on, with its column headers and its position
among the rows, or the not-found alert, and no event may name an object that is gone. On a city of
millions of lines, a dump of the grid's children must come back at once. Exits with 77 (skipped)
where no accessibility bus can be started.

    atspi_test.py --browser PATH --cli PATH --app-id ID --desktop-entry PATH --icon-sizes 16,22,...
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
TITLES = ["№ телефона", "Имя, организация", "Улица", "Дом", "Кварт", "Индекс"]
WINDOW = "Телефоны города Гранитска"
DIALOG = "Пераметры поиска"
RECORDS = 40
GRID = "Список абонентов"
# The city of millions: a dump of the grid's children must not walk its rows.
BIG_RECORDS = 4000000
NOT_FOUND = "Записей с такими данными не найдено"
# What the dialog's pages hold: the page's title, then each field's role and the name it is read by.
PAGES = [
    ("Адрес", [("combo box", "Улица"), ("text", "Дом"), ("text", "Кварт.")]),
    ("Имя, организация", [("text", "Имя, организация")]),
    ("Телефон", [("text", "Телефон")]),
]
# The fields named by a label of their own: the label is tied to them as well as named.
LABELLED = {"Улица", "Дом", "Кварт.", "Телефон"}
BUTTONS = ["Искать", "Выход", "Сброс"]

failures = []


def skip(message):
    print("SKIPPED: " + message, flush=True)
    sys.exit(SKIPPED)


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def wait_for(what, probe, seconds=20):
    """Polls probe until it gives something true; a deadline so that a hang fails instead of stalling."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = probe()
        except Exception:  # an object going away while it is looked at: look again
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        pump(0.05)


def pump(seconds):
    """Lets the accessibility library dispatch the events that have arrived."""
    from gi.repository import GLib

    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def outer(args):
    """Checks what the run needs and starts it again under a session bus of its own."""
    missing = [tool for tool in ("dbus-run-session", "Xvfb", "xdotool", "xprop") if not shutil.which(tool)]
    if missing:
        skip("no accessibility bus can be started here: missing " + ", ".join(missing))
    if not bus_launcher():
        skip("no accessibility bus can be started here: at-spi-bus-launcher (at-spi2-core) is not installed")
    try:
        import gi

        gi.require_version("Atspi", "2.0")
        import pyatspi  # noqa: F401
    except (ImportError, ValueError) as error:
        skip("no AT-SPI client library (python3-pyatspi): %s" % error)
    os.environ["PHONEBOOK_ATSPI_INNER"] = "1"
    result = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    return result.returncode


def bus_launcher():
    for candidate in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"):
        if os.access(candidate, os.X_OK):
            return candidate
    return shutil.which("at-spi-bus-launcher")


def start_display(scratch, children):
    read_end, write_end = os.pipe()
    log = open(os.path.join(scratch, "xvfb.log"), "w")
    children.append(
        subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            pass_fds=[write_end],
            stdout=log,
            stderr=log,
        )
    )
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        skip("the virtual X server did not start (see %s)" % log.name)
    os.environ["DISPLAY"] = ":" + number


def start_accessibility_bus(scratch, children):
    log = open(os.path.join(scratch, "bus.log"), "w")
    children.append(subprocess.Popen([bus_launcher(), "--launch-immediately"], stdout=log, stderr=log))

    def address():
        reply = subprocess.run(
            ["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            capture_output=True,
            text=True,
        )
        return reply.returncode == 0 and "unix:" in reply.stdout

    try:
        wait_for("the accessibility bus", address, seconds=15)
    except AssertionError:
        skip("no accessibility bus could be started (see %s)" % log.name)


def find(node, match, depth=0):
    """The first object under node that match accepts; a table's cells are not walked (a reader does
    not walk them either: the table manages its descendants)."""
    import pyatspi

    if match(node):
        return node
    if depth > 30 or node.getState().contains(pyatspi.STATE_MANAGES_DESCENDANTS):
        return None
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            found = find(child, match, depth + 1)
            if found is not None:
                return found
    return None


def find_all(node, match, found=None, depth=0):
    import pyatspi

    found = [] if found is None else found
    if match(node):
        found.append(node)
    if depth <= 30 and not node.getState().contains(pyatspi.STATE_MANAGES_DESCENDANTS):
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                find_all(child, match, found, depth + 1)
    return found


def role(node):
    return node.getRoleName()


def key(window, *keys):
    subprocess.run(["xdotool", "key", "--window", window] + list(keys), check=True)


def check_table_titles(table):
    cells = table.queryTable()
    check(cells.nColumns == 6, "the table has %d columns, not 6" % cells.nColumns)
    headers = [cells.getColumnHeader(c) for c in range(cells.nColumns)]
    check(
        [h.name if h is not None else None for h in headers] == TITLES,
        "the column headers are %r" % [h.name if h is not None else None for h in headers],
    )
    check(
        [cells.getColumnDescription(c) for c in range(cells.nColumns)] == TITLES,
        "the column descriptions are not the titles",
    )


def check_dialog(dialog):
    import pyatspi

    tabs = [t.name for t in find_all(dialog, lambda n: role(n) == "page tab")]
    check(tabs == [title for title, _ in PAGES], "the dialog's page tabs are %r" % tabs)
    for title, fields in PAGES:
        page = find(dialog, lambda n, title=title: n.name == title and role(n) != "page tab")
        if not check(page is not None, "no page named %r" % title):
            continue
        for field_role, name in fields:
            field = find(page, lambda n, r=field_role, name=name: role(n) == r and n.name == name)
            if not check(field is not None, "page %r: no %s named %r" % (title, field_role, name)):
                continue
            if name in LABELLED:
                labels = [
                    relation.getTarget(i).name
                    for relation in field.getRelationSet()
                    if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                    for i in range(relation.getNTargets())
                ]
                check(name in labels, "page %r: the field %r is not labelled by its label (%r)" % (title, name, labels))
        unnamed = find_all(
            page,
            lambda n: n.getState().contains(pyatspi.STATE_FOCUSABLE)
            and not n.name
            and role(n) not in ("page tab list", "filler", "panel"),
        )
        check(len(unnamed) <= 1, "page %r: unnamed controls %r" % (title, [role(n) for n in unnamed]))
    for caption in BUTTONS:
        check(
            find(dialog, lambda n, c=caption: role(n) == "push button" and n.name == c) is not None,
            "no button named %r" % caption,
        )


def cell_row(cell):
    """The table row of a cell, from its index among the table's children (the six headers first)."""
    return cell.parent.queryTable().getRowAtIndex(cell.getIndexInParent())


class Reader:
    """Hears the focus events as a screen reader does: each one is read out when it arrives, from
    the object it names (a cell is read with its row, each cell after its column's header, and its
    position: "row i of N", the way Orca finds it: the index in the table's children turned into a
    row by the table). An object that can no longer be asked is heard as dead."""

    def __init__(self):
        import pyatspi

        self.heard = []
        self.descriptions = []
        self._focus = lambda event: self.heard.append(self.read(event.source, event.detail1))
        self._description = lambda event: self.descriptions.append(self.read_description(event.source))
        pyatspi.Registry.registerEventListener(self._focus, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(self._description, "object:property-change:accessible-description")

    def close(self):
        import pyatspi

        pyatspi.Registry.deregisterEventListener(self._focus, "object:state-changed:focused")
        pyatspi.Registry.deregisterEventListener(self._description, "object:property-change:accessible-description")

    @staticmethod
    def read_description(source):
        try:
            return source.description
        except Exception as error:  # a dead object
            return "DEAD (%s)" % error

    @staticmethod
    def read(source, gained):
        import pyatspi

        heard = {"gained": bool(gained), "dead": None, "role": None, "text": ""}
        try:
            heard["role"] = role(source)
            name = source.name
            box = source.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            heard["same"] = (heard["role"], name, box.x, box.y, box.width, box.height)
            if heard["role"] == "table cell" and source.getIndexInParent() < 0:
                # A cell given way to another: alive, though no longer one of the table's.
                heard.update(name=name, row=-1)
                heard["text"] = "%r, a cell no longer in the table" % name
            elif heard["role"] == "table cell":
                table = source.parent
                cells = table.queryTable()
                index = source.getIndexInParent()
                row, column = cells.getRowAtIndex(index), cells.getColumnAtIndex(index)
                texts = [cells.getAccessibleAt(row, c).name for c in range(cells.nColumns)]
                headers = [cells.getColumnHeader(c) for c in range(cells.nColumns)]
                heard.update(
                    row=row,
                    rows=cells.nRows,
                    column=column,
                    name=name,
                    texts=texts,
                    headers=[h.name if h is not None else None for h in headers],
                    table=table.name,
                )
                spoken = ["%s %s" % (h, t) for h, t in zip(heard["headers"], texts)]
                heard["text"] = "%s: %s, row %d of %d" % (table.name, ", ".join(spoken), row + 1, cells.nRows)
            elif heard["role"] == "table":
                cells = source.queryTable()
                headers = [source.getChildAtIndex(c) for c in range(min(source.childCount, cells.nColumns))]
                heard.update(
                    rows=cells.nRows,
                    name=name,
                    headers=[h.name if h is not None else None for h in headers],
                    header_roles=[role(h) if h is not None else None for h in headers],
                )
                heard["text"] = "%s table, %d rows, columns %s; %s" % (
                    name,
                    cells.nRows,
                    ", ".join(str(h) for h in heard["headers"]),
                    source.description,
                )
            else:
                ancestor, alert = source, None
                while ancestor is not None and alert is None:
                    if role(ancestor) == "alert":
                        alert = ancestor
                    ancestor = ancestor.parent
                texts = []
                if alert is not None:
                    texts = [n.name for n in find_all(alert, lambda n: role(n) == "label" and n.name)]
                    heard.update(alert=alert.name, alert_texts=texts, alert_object=alert)
                heard.update(name=name)
                heard["text"] = "%s%s %s" % (
                    "%s alert: %s. " % (alert.name, " ".join(texts)) if alert is not None else "",
                    name,
                    heard["role"],
                )
        except Exception as error:  # an object that is gone answers nothing
            heard["dead"] = str(error)
        return heard

    def mark(self):
        return len(self.heard)

    def last_gained(self, since):
        gained = [h for h in self.heard[since:] if h["gained"]]
        return gained[-1] if gained else None

    def settle(self, since, probe, what, seconds=20):
        """Waits until the last focus gained since the mark passes probe and nothing more comes."""
        try:
            wait_for(what, lambda: self.last_gained(since) is not None and probe(self.last_gained(since)), seconds)
        except AssertionError:
            for heard in self.heard[since:]:
                print("heard meanwhile: %s%s" % ("" if heard["gained"] else "(lost) ", heard["text"] or heard), flush=True)
            raise
        while True:
            count = len(self.heard)
            pump(0.6)
            if len(self.heard) == count:
                break
        return self.last_gained(since)


def heard_row(reader, since, step, row, rows, line):
    """The step's last focus event names row `row` of `rows`, reading `line` under the titles."""
    last = reader.settle(
        since,
        lambda h: h.get("role") == "table cell" and h.get("row") == row and h.get("rows") == rows,
        "%s: the reader to be told row %d of %d" % (step, row + 1, rows),
    )
    check_heard(reader, since, step)
    print("heard after %s: %s" % (step, last["text"]), flush=True)
    # Orca takes an object of the same role, name and place for the one it left, and stays silent.
    left = [h for h in reader.heard[since:] if not h["gained"]]
    check(
        not left or left[-1].get("same") != last.get("same"),
        "%s: the cell that lost the focus reads as the one that got it, %r" % (step, last.get("same")),
    )
    check(last["table"] == GRID, "%s: the row's table is named %r" % (step, last["table"]))
    check(last["headers"] == TITLES, "%s: the row is read under the headers %r" % (step, last["headers"]))
    check(last["texts"] == line, "%s: the row reads %r, not %r" % (step, last["texts"], line))
    check(last["column"] == 0 and last["name"] == line[0], "%s: the focus is on %r" % (step, last["name"]))


def heard_alert(reader, since, step):
    last = reader.settle(since, lambda h: "alert" in h, "%s: the not-found alert" % step)
    check_heard(reader, since, step)
    print("heard after %s: %s" % (step, last["text"]), flush=True)
    check(NOT_FOUND in last["alert_texts"], "%s: the alert says %r" % (step, last["alert_texts"]))
    check(last["role"] == "push button", "%s: the alert's focus is on a %s" % (step, last["role"]))
    return last["alert_object"]


def alert_key(alert, *keys):
    """Keys for the alert once it is the active window: typed keys go where the keyboard is."""
    import pyatspi

    wait_for("the alert to be active", lambda: alert.getState().contains(pyatspi.STATE_ACTIVE))
    type_keys(*keys)


def heard_empty_table(reader, since, step):
    last = reader.settle(since, lambda h: h.get("role") == "table", "%s: the grid with no rows" % step)
    check_heard(reader, since, step)
    print("heard after %s: %s" % (step, last["text"]), flush=True)
    check(last["name"] == GRID, "%s: the grid is named %r" % (step, last["name"]))
    check(last["rows"] == 0, "%s: the titles alone make %d rows" % (step, last["rows"]))
    check(last["headers"] == TITLES and last["header_roles"] == ["table column header"] * 6,
          "%s: the grid's first children are %r %r" % (step, last["headers"], last["header_roles"]))


def check_heard(reader, since, step):
    dead = [h for h in reader.heard[since:] if h["dead"]]
    check(not dead, "%s: focus events named objects that are gone: %r" % (step, [h["dead"] for h in dead]))


def main_key(frame, window, *keys):
    """Keys for the main window once it is the active one again: its shortcuts count only then."""
    import pyatspi

    wait_for("the main window to be active", lambda: frame.getState().contains(pyatspi.STATE_ACTIVE))
    type_keys(*keys)


def type_keys(*keys):
    subprocess.run(["xdotool", "key", "--delay", "30"] + list(keys), check=True)


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def children_dump_seconds(table):
    """One GetChildren on the grid, straight over the accessibility bus, as a tree dump asks it."""
    from gi.repository import Gio, GLib

    reply = subprocess.run(
        ["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
        capture_output=True,
        text=True,
        check=True,
    ).stdout
    address = re.search(r'string "([^"]+)"', reply).group(1)
    bus = Gio.DBusConnection.new_for_address_sync(
        address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None,
        None,
    )
    start = time.monotonic()
    result = bus.call_sync(
        table.app.bus_name, table.path, "org.a11y.atspi.Accessible", "GetChildren", None,
        GLib.VariantType.new("(a(so))"), Gio.DBusCallFlags.NONE, 60000, None,
    )
    return time.monotonic() - start, len(result.unpack()[0])


# A text inside many of the demo city's names, and the keys that type it.
NARROWING = "ОВА"
NARROWING_KEYS = ["Cyrillic_O", "Cyrillic_VE", "Cyrillic_A"]


def cli_lines(args, city, *query, tail=False):
    """The lines phonebook-cli finds, as the grid's rows read (or only the last one)."""
    listed = subprocess.run(
        [args.cli, "find", "--dir", city, "--format", "tsv"] + list(query), check=True, capture_output=True, text=True
    ).stdout
    if tail:
        return listed[listed.rstrip("\n").rfind("\n") + 1 :].rstrip("\n").split("\t")
    return [line.split("\t") for line in listed.splitlines()]


def found_text(description):
    """The number of records a description of the grid says were found, or None."""
    match = re.fullmatch(r"Найден[оа] ([\d\s\u00a0\u202f]+) запис(ь|и|ей)", description or "")
    return int(re.sub(r"\D", "", match.group(1))) if match else None


def focused_in(dialog, field_role, name):
    import pyatspi

    field = find(dialog, lambda n: role(n) == field_role and n.name == name)
    return field is not None and field.getState().contains(pyatspi.STATE_FOCUSED)


def start_browser(args, city, scratch, children, managed, log_name):
    """The browser on a city, on the bus and on the screen, its grid with the keyboard."""
    import pyatspi

    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    if "ASAN_OPTIONS" in env:
        # libxkbcommon-x11 hands strndup a name that is not NUL-terminated, with its length, as
        # strndup allows; ASan's strict string checks would stop the browser on X11 before it starts.
        env["ASAN_OPTIONS"] += ":strict_string_checks=0"
    log = open(os.path.join(scratch, log_name), "w")
    browser = subprocess.Popen([args.browser], cwd=city, env=env, stdout=log, stderr=log)
    children.append(browser)

    def application():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == browser.pid:
                return app
        return None

    app = wait_for("the browser on the accessibility bus", application, seconds=60)
    frame = wait_for("the main window", lambda: find(app, lambda n: role(n) == "frame" and n.name == WINDOW))
    table = wait_for("the grid as a table", lambda: find(frame, lambda n: role(n) == "table"))
    window = wait_for(
        "the main window on the X server",
        lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(browser.pid)], capture_output=True, text=True
        ).stdout.split(),
    )[0]
    subprocess.run(["xdotool", "windowactivate" if managed else "windowfocus", "--sync", window], capture_output=True)
    wait_for("the grid's focus", lambda: table.getState().contains(pyatspi.STATE_FOCUSED))
    return browser, app, frame, table, window


def inner(args):
    import gi

    gi.require_version("Atspi", "2.0")
    scratch = tempfile.mkdtemp(prefix="phonebook-atspi-")
    children = []
    try:
        os.environ.update(HOME=scratch, XDG_CONFIG_HOME=os.path.join(scratch, "config"))
        runtime = os.path.join(scratch, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        start_display(scratch, children)
        managed = False
        if shutil.which("openbox"):
            wm_log = open(os.path.join(scratch, "openbox.log"), "w")
            children.append(
                subprocess.Popen(["openbox", "--sm-disable"], stdout=wm_log, stderr=wm_log)
            )
            # Windows mapped before the window manager runs are taken over late and may be left
            # unmapped; without one the keyboard is given to the window directly.
            try:
                wait_for(
                    "the window manager",
                    lambda: "window id"
                    in subprocess.run(
                        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True
                    ).stdout,
                )
                managed = True
            except AssertionError:
                print("note: openbox did not start; going on without a window manager", flush=True)
        start_accessibility_bus(scratch, children)
        import pyatspi

        city = os.path.join(scratch, "city")
        subprocess.run([args.cli, "sample", "--out", city, "--records", str(RECORDS)], check=True, stdout=subprocess.DEVNULL)
        listed = subprocess.run(
            [args.cli, "find", "--dir", city, "--phone", "00-00-00", "--format", "tsv"],
            check=True,
            capture_output=True,
            text=True,
        ).stdout
        lines = [line.split("\t") for line in listed.splitlines()]
        check(len(lines) == RECORDS, "phonebook-cli lists %d lines of the city, not %d" % (len(lines), RECORDS))

        browser, app, frame, table, window = start_browser(args, city, scratch, children, managed, "browser.log")
        check_window(window, args)

        # Before any search: the titles alone, a table of no rows under its six headers.
        check_table_titles(table)
        check(table.name == GRID, "the grid is named %r, not %r" % (table.name, GRID))
        check(table.queryTable().nRows == 0, "before a search the table has %d rows, not 0" % table.queryTable().nRows)
        check(table.childCount == 6, "before a search the table has %d children, not its 6 headers" % table.childCount)

        reader = Reader()
        pump(0.5)
        since = reader.mark()
        key(window, "F5")
        dialog = wait_for("the search dialog", lambda: find(app, lambda n: n.name == DIALOG and n.childCount > 0))
        check_dialog(dialog)
        wait_for(
            "the phone field's focus",
            lambda: find(dialog, lambda n: n.name == "Телефон" and role(n) == "text").getState().contains(
                pyatspi.STATE_FOCUSED
            ),
        )
        type_keys("Return", "Return")

        # Everything listed: a row a line of the city, under the titles, the first one current.
        heard_row(reader, since, "F5 Enter Enter", 0, RECORDS, lines[0])
        wait_for("the whole city listed", lambda: table.queryTable().nRows == RECORDS)
        cells = table.queryTable()
        check_table_titles(table)
        check(list(cells.getSelectedRows()) == [0], "selected rows %r, not [0]" % list(cells.getSelectedRows()))
        for row in (0, RECORDS - 1):
            texts = [cells.getAccessibleAt(row, c).name for c in range(6)]
            check(texts == lines[row], "row %d reads %r, not %r" % (row, texts, lines[row]))
        phone = cells.getAccessibleAt(0, 0)
        check(role(phone) == "table cell", "a cell's role is %r" % role(phone))
        check(phone.getState().contains(pyatspi.STATE_SELECTED), "the current row's phone cell is not selected")
        check(phone.getState().contains(pyatspi.STATE_FOCUSED), "the current row's phone cell has not the focus")
        check(found_text(table.description) == RECORDS, "the grid's description says %r" % table.description)

        # Moving down: the reader is told, with the cell of the row the user now stands on, focused
        # and selected.
        selected = []
        on_selected = lambda event: selected.append(event.source) if event.detail1 else None
        pyatspi.Registry.registerEventListener(on_selected, "object:state-changed:selected")
        since = reader.mark()
        key(window, "Down", "Down", "Down")
        heard_row(reader, since, "Down Down Down", 3, RECORDS, lines[3])
        wait_for(
            "the phone cell of row 3 to be told selected",
            lambda: [c for c in selected if c is not None and c.name == lines[3][0] and cell_row(c) == 3],
        )
        pyatspi.Registry.deregisterEventListener(on_selected, "object:state-changed:selected")
        cells = table.queryTable()
        check(list(cells.getSelectedRows()) == [3], "after Down x3 selected rows %r" % list(cells.getSelectedRows()))
        check(cells.isRowSelected(3) and not cells.isRowSelected(0), "row 3 is not the only selected row")
        check(cells.getAccessibleAt(3, 0).name == lines[3][0], "row 3's phone cell reads otherwise")

        # A narrowing search by name: row 0 was fixed already, so the row stays where it was and
        # shows another record.
        narrowed = cli_lines(args, city, "--name", NARROWING)
        check(len(narrowed) > 3, "the narrowing search finds %d lines; the test needs more than 3" % len(narrowed))
        since = reader.mark()
        main_key(frame, window, "F3")
        wait_for("the name field's focus", lambda: focused_in(dialog, "text", "Имя, организация"))
        type_keys(*NARROWING_KEYS, "Return", "Return")
        heard_row(reader, since, "a narrowing search", 3, len(narrowed), narrowed[3])
        check(found_text(table.description) == len(narrowed), "the grid's description says %r" % table.description)
        check(any(found_text(d) == len(narrowed) for d in reader.descriptions),
              "no change of the description was told: %r" % reader.descriptions)

        # The same search in name order: the same row, its new record.
        by_name = cli_lines(args, city, "--name", NARROWING, "--order", "name")
        since = reader.mark()
        main_key(frame, window, "ctrl+F3")
        heard_row(reader, since, "Ctrl+F3", 3, len(by_name), by_name[3])

        # A dialog left with Esc: back in the grid, the row is the last word, not the table.
        since = reader.mark()
        main_key(frame, window, "F5")
        wait_for("the phone field's focus", lambda: focused_in(dialog, "text", "Телефон"))
        type_keys("Escape")
        heard_row(reader, since, "F5 Esc", 3, len(by_name), by_name[3])

        # The find menu by its letter, and left with Esc: back in the grid, the row last again.
        since = reader.mark()
        main_key(frame, window, "alt+Cyrillic_pe")
        item = reader.settle(since, lambda h: h.get("role") == "menu item", "Alt+П: an item of the find menu")
        print("heard after Alt+П: %s" % item["text"], flush=True)
        check(item["name"] == "По имени, организации...", "Alt+П: the focus is on %r" % item["name"])
        since = reader.mark()
        type_keys("Escape", "Escape")
        heard_row(reader, since, "the menu left with Esc", 3, len(by_name), by_name[3])

        # A search that finds nothing: the alert; closed, the titles alone.
        since = reader.mark()
        main_key(frame, window, "F3")
        wait_for("the name field's focus", lambda: focused_in(dialog, "text", "Имя, организация"))
        type_keys("q", "Return", "Return")
        alert = heard_alert(reader, since, "a search that finds nothing")
        since = reader.mark()
        alert_key(alert, "Return")
        heard_empty_table(reader, since, "the alert closed")
        check(table.description == NOT_FOUND, "after no match the grid's description is %r" % table.description)

        # The sort repeats the search, which finds nothing again.
        since = reader.mark()
        main_key(frame, window, "ctrl+F3")
        alert = heard_alert(reader, since, "Ctrl+F3 with nothing found")
        since = reader.mark()
        alert_key(alert, "Escape")
        heard_empty_table(reader, since, "the alert closed with Esc")
        reader.close()
        for child in reversed(children[-1:]):
            child.terminate()
            child.wait(timeout=10)
        del children[-1:]

        # Millions of lines: a dump of the grid's children is a screenful, and the table still
        # answers for its last row.
        big = os.path.join(scratch, "big")
        subprocess.run([args.cli, "sample", "--out", big, "--records", str(BIG_RECORDS)], check=True, stdout=subprocess.DEVNULL)
        last = cli_lines(args, big, "--phone", "00-00-00", tail=True)
        browser, app, frame, table, window = start_browser(args, big, scratch, children, managed, "big-browser.log")
        key(window, "F5")
        dialog = wait_for("the search dialog", lambda: find(app, lambda n: n.name == DIALOG and n.childCount > 0))
        wait_for("the phone field's focus", lambda: focused_in(dialog, "text", "Телефон"))
        type_keys("Return", "Return")
        wait_for("the whole big city listed", lambda: table.queryTable().nRows == BIG_RECORDS, seconds=120)
        before = resident_kib(browser.pid)
        seconds, count = children_dump_seconds(table)
        print(
            "GetChildren on the grid at %d rows: %d children in %.3f s, the browser's resident memory %+d KiB"
            % (BIG_RECORDS, count, seconds, resident_kib(browser.pid) - before),
            flush=True,
        )
        check(seconds < 1, "GetChildren on the grid at %d rows took %.1f s" % (BIG_RECORDS, seconds))
        check(6 < count < 6 * 200, "GetChildren on the grid gives %d children" % count)
        cells = table.queryTable()
        texts = [cells.getAccessibleAt(BIG_RECORDS - 1, c).name for c in range(6)]
        check(texts == last, "the last of %d rows reads %r, not %r" % (BIG_RECORDS, texts, last))
        # Questions about a row past the end, which the bridge hands on unchecked, leave the browser running.
        check(not cells.isSelected(BIG_RECORDS, 0), "a row past the end is selected")
        check(cells.getRowHeader(BIG_RECORDS) is None, "a row past the end has a header")
        check(cells.getColumnExtentAt(BIG_RECORDS, 6) == 1, "a cell past the end spans otherwise")
        check(browser.poll() is None, "the browser ended (%s) on questions about a row past the end" % browser.poll())
    except AssertionError as error:
        failures.append(str(error))
        print("FAIL: %s" % error, flush=True)
    finally:
        for child in reversed(children):
            child.terminate()
        for child in reversed(children):
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                child.kill()
        if failures:
            for name in ("browser.log", "bus.log", "xvfb.log", "openbox.log"):
                path = os.path.join(scratch, name)
                if os.path.exists(path):
                    print("--- %s\n%s" % (name, open(path, errors="replace").read()), flush=True)
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failures" % len(failures), flush=True)
    return 1 if failures else 0


def check_window(window, args):
    """The desktop ties the window to its entry by the window's class, and shows its icon sharp."""
    wm_class = subprocess.run(["xprop", "-id", window, "WM_CLASS"], capture_output=True, text=True).stdout
    parts = [part.strip().strip('"') for part in wm_class.partition("=")[2].split(",")]
    entry = open(args.desktop_entry, encoding="utf-8").read().replace("@PHONEBOOK_APP_ID@", args.app_id)
    startup = [line.partition("=")[2] for line in entry.splitlines() if line.startswith("StartupWMClass=")]
    check(len(parts) == 2 and parts[1].isascii() and parts[1] == args.app_id, "the window's class is %r" % wm_class)
    check(startup == parts[1:], "the desktop entry's StartupWMClass is %r, the window's class %r" % (startup, parts))
    check("StartupNotify=true" in entry.splitlines(), "the desktop entry does not say StartupNotify=true")
    icons = subprocess.run(["xprop", "-len", "100000000", "-id", window, "_NET_WM_ICON"], capture_output=True, text=True).stdout
    sizes = sorted({int(width) for width, height in re.findall(r"Icon \((\d+) x (\d+)\)", icons) if width == height})
    wanted = sorted(int(size) for size in args.icon_sizes.split(","))
    check(sizes == wanted, "the window's icon comes in the sizes %r, not %r" % (sizes, wanted))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--browser", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--desktop-entry", required=True)
    parser.add_argument("--icon-sizes", required=True)
    args = parser.parse_args()
    if os.environ.get("PHONEBOOK_ATSPI_INNER"):
        return inner(args)
    return outer(args)


if __name__ == "__main__":
    sys.exit(main())
