# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader finds in the program, over the AT-SPI bus of a private
# session bus: the playlist and the picture named, the video window a frame
# named by its caption that tells of each new one while a movie plays, and
# the error box saying it is an error.
# Usage: test_screen_reader.py KAVELO_EXECUTABLE  (under an X server)
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi
gi.require_version("Atspi", "2.0")
import pyatspi
from gi.repository import GLib

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def wait_for(find, seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    return None


def walk(accessible):
    yield accessible
    for child in accessible:
        if child is not None and child.getRoleName() not in ("list item", "menu item", "menu"):
            yield from walk(child)


def program():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "kavelo":
            return application
    return None


def first(role, test=lambda a: True):
    application = program()
    if application is None:
        return None
    return next((a for a in walk(application) if a.getRoleName() == role and test(a)), None)


def list_window(kavelo):
    """The list window's id once it shows; None when the program ends first or it does not show."""
    def found():
        if kavelo.poll() is not None:
            return "ended"
        return subprocess.run(["xdotool", "search", "--pid", str(kavelo.pid), "--name", "^Kavelo$"],
                              capture_output=True, text=True).stdout.split()
    window = wait_for(found)
    return window[0] if isinstance(window, list) else None


def name_changes_of(frame_test, seconds):
    names = []

    def changed(event):
        if event.source.getRoleName() == "frame" and frame_test(event.source.name):
            names.append(event.source.name)

    pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-name")
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(changed, "object:property-change:accessible-name")
    return names


def main():
    executable = sys.argv[1]
    folder = tempfile.mkdtemp()
    bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                         capture_output=True, text=True, check=True).stdout.split()
    address, bus_pid = bus[0], int(bus[1])
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    kavelo = None
    try:
        movie = os.path.join(folder, "movie.mpg")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=30",
                        "-c:v", "mpeg1video", "-f", "mpeg", movie], check=True)
        shutil.copy(executable, os.path.join(folder, "kavelo"))
        missing = os.path.join(folder, "missing.mpg")
        with open(os.path.join(folder, "kavelo.ini"), "w") as settings:
            settings.write(f"[SYSTEM]\nNext=1\nRep=0\n[FILE]\nNum=2\nF0={movie}\nF1={missing}\n")
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        kavelo = subprocess.Popen([os.path.join(folder, "kavelo")], env=environment)

        playlist = wait_for(lambda: first("list"))
        check(playlist is not None and playlist.name == "再生リスト", f"the playlist's name: {playlist and playlist.name!r}")

        window = list_window(kavelo)
        check(window is not None, "the list window shows")
        if window is None:
            return 1
        # Down selects the first entry (none is current before), Space starts it.
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "--delay", "150", "Down", "space"], check=True,
                       timeout=15)
        video = wait_for(lambda: first("frame", lambda a: a.name.startswith("movie.mpg [")))
        check(video is not None, "the video window is a frame named by its progress caption")
        if video is not None:
            picture = next((c for c in video if c is not None), None)
            check(picture is not None and picture.name == "映像", f"the picture's name: {picture and picture.name!r}")
            names = name_changes_of(lambda name: name.startswith("movie.mpg ["), 3.5)
            check(len(names) >= 2 and len(set(names)) == len(names), f"a name change for each new caption: {names}")

        # The list window in front again, the next entry (a file that is gone) reports itself.
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "--delay", "150", "Down", "Return"], check=True,
                       timeout=15)
        box = wait_for(lambda: first("alert"))
        check(box is not None and box.description == "エラー", f"the error box's description: {box and box.description!r}")
    finally:
        if kavelo is not None:
            kavelo.kill()
            kavelo.wait()
        os.kill(bus_pid, 15)
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


sys.exit(main())
