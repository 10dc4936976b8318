#!/usr/bin/env python3
"""The real browser read through AT-SPI, as a screen reader (Orca) reads it.

Under a virtual X server of its own, with a session bus and an accessibility bus of its own, it
starts the browser on a small demo city and checks: a table of six columns with their titles as
column headers; after F5 Enter Enter as many rows as the city has lines, the row the user stands on
selected, its cells the texts phonebook-cli lists, its phone cell focused; focus and selection following the
current row; every field of each dialog page named by its label (the name field by its page's
title), the pages by their titles, the buttons by their captions; the window's class that of the
desktop entry and its icon in every installed size. Exits with 77 (skipped) where no accessibility
bus can be started.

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
    return cell.getIndexInParent() // 6 - 1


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

        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        if "ASAN_OPTIONS" in env:
            # libxkbcommon-x11 hands strndup a name that is not NUL-terminated, with its length, as
            # strndup allows; ASan's strict string checks would stop the browser on X11 before it starts.
            env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        log = open(os.path.join(scratch, "browser.log"), "w")
        browser = subprocess.Popen([args.browser], cwd=city, env=env, stdout=log, stderr=log)
        children.append(browser)

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == browser.pid:
                    return app
            return None

        app = wait_for("the browser on the accessibility bus", application)
        frame = wait_for("the main window", lambda: find(app, lambda n: role(n) == "frame" and n.name == WINDOW))
        table = wait_for("the grid as a table", lambda: find(frame, lambda n: role(n) == "table"))

        # Before any search: the titles alone, as the only row.
        check_table_titles(table)
        check(table.queryTable().nRows == 1, "before a search the table has %d rows, not 1" % table.queryTable().nRows)

        window = wait_for(
            "the main window on the X server",
            lambda: subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(browser.pid)], capture_output=True, text=True
            ).stdout.split(),
        )[0]
        check_window(window, args)
        subprocess.run(["xdotool", "windowactivate" if managed else "windowfocus", "--sync", window], capture_output=True)
        wait_for("the grid's focus", lambda: table.getState().contains(pyatspi.STATE_FOCUSED))

        key(window, "F5")
        dialog = wait_for("the search dialog", lambda: find(app, lambda n: n.name == DIALOG and n.childCount > 0))
        check_dialog(dialog)
        wait_for(
            "the phone field's focus",
            lambda: find(dialog, lambda n: n.name == "Телефон" and role(n) == "text").getState().contains(
                pyatspi.STATE_FOCUSED
            ),
        )
        subprocess.run(["xdotool", "key", "Return"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)

        # Everything listed: a row a line of the city, under the titles, the first one current.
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
        wait_for("the current row's phone cell to have the focus",
                 lambda: phone.getState().contains(pyatspi.STATE_FOCUSED))

        # Moving down: the reader is told, with the cell of the row the user now stands on.
        heard = {"focused": [], "selected": []}
        listeners = {
            state: (lambda event, sources=sources: sources.append(event.source) if event.detail1 else None)
            for state, sources in heard.items()
        }
        for state, listener in listeners.items():
            pyatspi.Registry.registerEventListener(listener, "object:state-changed:" + state)
        pump(0.5)
        key(window, "Down", "Down", "Down")
        for state, sources in heard.items():
            wait_for(
                "the phone cell of row 3 to be told %s" % state,
                lambda sources=sources: [c for c in sources if c is not None and c.name == lines[3][0] and cell_row(c) == 3],
            )
        for state, listener in listeners.items():
            pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:" + state)
        cells = table.queryTable()
        check(list(cells.getSelectedRows()) == [3], "after Down x3 selected rows %r" % list(cells.getSelectedRows()))
        check(cells.isRowSelected(3) and not cells.isRowSelected(0), "row 3 is not the only selected row")
        check(cells.getAccessibleAt(3, 0).name == lines[3][0], "row 3's phone cell reads otherwise")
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
