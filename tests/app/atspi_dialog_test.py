"""Starts the request tool and checks, through the AT-SPI bus with pyatspi as a screen
reader reads it, the names and roles of the request dialog and its controls, which
control has the focus on opening, and that each field is related to its label. Then
closes the tool with its Cancel button. Every wait is bounded."""

import os
import subprocess
import sys
import time

import pyatspi

TOOL = sys.argv[1]
STARTUP_SECONDS = 30
EXIT_SECONDS = 15

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def describe(node):
    return f"{node.getRoleName()} {node.name!r}"


def find_application(desktop, name):
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def wait_for_dialog(process):
    """The tool's dialog once it shows its seven controls, or None after the time limit."""
    desktop = pyatspi.Registry.getDesktop(0)
    deadline = time.monotonic() + STARTUP_SECONDS
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return None
        app = find_application(desktop, os.path.basename(TOOL))
        if app is not None:
            for window in app:
                if window is not None and window.getRole() == pyatspi.ROLE_DIALOG and window.childCount == 7:
                    return window
        time.sleep(0.2)
    return None


def main():
    # The accessibility bus is started before the tool, as a desktop session has it
    # running already: Qt looks for it once, when the application starts.
    pyatspi.Registry.getDesktop(0)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = subprocess.Popen([TOOL], env=env)
    try:
        dialog = wait_for_dialog(process)
        if dialog is None:
            print(f"no request dialog on the accessibility bus within {STARTUP_SECONDS} s "
                  f"(tool {'ended' if process.poll() is not None else 'running'})")
            return 1
        check(dialog.name == "Zemora Key Request", f"dialog named {dialog.name!r}")

        children = [child for child in dialog]
        print("accessible tree:", describe(dialog), [describe(c) for c in children])
        by_role = {}
        for child in children:
            by_role.setdefault(child.getRole(), {}).setdefault(child.name, []).append(child)

        expected = [
            (pyatspi.ROLE_TEXT, "Name"),
            (pyatspi.ROLE_TEXT, "Company"),
            (pyatspi.ROLE_LABEL, "Name"),
            (pyatspi.ROLE_LABEL, "Company"),
            (pyatspi.ROLE_PUSH_BUTTON, "Save SoftKey Request File"),
            (pyatspi.ROLE_PUSH_BUTTON, "Cancel"),
            # Qt gives a group box the panel role; its title is its name.
            (pyatspi.ROLE_PANEL, "User Information"),
        ]
        for role, name in expected:
            found = by_role.get(role, {}).get(name, [])
            check(len(found) == 1, f"{len(found)} controls with role {pyatspi.Role(role)} and name {name!r}")
        check(len(children) == len(expected), f"{len(children)} controls in the dialog")

        focused = [describe(c) for c in children if c.getState().contains(pyatspi.STATE_FOCUSED)]
        check(focused == ["text 'Name'"], f"focused on opening: {focused}, not the text 'Name'")

        # A screen reader also follows the relation from a field to its label.
        for name in ("Name", "Company"):
            for field in by_role.get(pyatspi.ROLE_TEXT, {}).get(name, []):
                labels = [relation.getTarget(i)
                          for relation in field.getRelationSet()
                          if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                          for i in range(relation.getNTargets())]
                check([describe(t) for t in labels] == [f"label {name!r}"],
                      f"text {name!r} labelled by {[describe(t) for t in labels]}")

        # Close the tool as a screen-reader user would: press Cancel.
        cancel = by_role.get(pyatspi.ROLE_PUSH_BUTTON, {}).get("Cancel", [])
        if cancel:
            action = cancel[0].queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            check("Press" in names, f"Cancel offers the actions {names}")
            if "Press" in names:
                action.doAction(names.index("Press"))
        try:
            process.wait(timeout=EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            failures.append(f"the tool did not end within {EXIT_SECONDS} s of Cancel")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()

    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
