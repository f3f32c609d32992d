#!/usr/bin/env python3
"""scripts/layering on small trees: the project's own tables over a few sources, each case
one include that the tables allow or refuse, so that the check cannot pass everything."""

import importlib.machinery
import importlib.util
import os
import shutil
import sys
import tempfile
import unittest

PROJECT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(PROJECT, "scripts", "layering")


def load_script():
    loader = importlib.machinery.SourceFileLoader("layering", SCRIPT)
    spec = importlib.util.spec_from_loader("layering", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


layering = load_script()

# Qt Widgets' headers as the check would read them from Qt's own folder; the real list is
# read once, by the test of the project itself.
WIDGET_HEADERS = {"QWidget", "QApplication", "QAbstractButton", "qwidget.h", "QtWidgets"}


class Tree:
    """A scratch project: the real document, and every folder, subfolder and wing its
    tables name."""

    def __init__(self, document=None):
        self.root = tempfile.mkdtemp(prefix="zelvo-layering-")
        os.makedirs(os.path.join(self.root, "docs"))
        if document is None:
            shutil.copy(os.path.join(PROJECT, layering.DOCUMENT), os.path.join(self.root, layering.DOCUMENT))
        else:
            self.write(layering.DOCUMENT, document)
        with open(os.path.join(self.root, layering.DOCUMENT), encoding="utf-8") as text:
            tables = layering.read_tables(text.read())
        for folder, _ in tables.layers:
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        for part in tables.parts:
            if part.endswith("/"):
                os.makedirs(os.path.join(self.root, part), exist_ok=True)
            else:
                self.write(part, "#pragma once\n")
        for wing in tables.wings:
            os.makedirs(os.path.join(self.root, layering.APPLICATION, wing), exist_ok=True)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "a", encoding="utf-8") as file:
            file.write(text)

    def include(self, path, included):
        """A quoted include, or one in angle brackets when included is "<...>"."""
        spelled = included if included.startswith("<") else f'"{included}"'
        self.write(path, f"#pragma once\n#include {spelled}\n")

    def failures(self):
        return layering.check(self.root, WIDGET_HEADERS)

    def remove(self):
        shutil.rmtree(self.root)


class LayeringTest(unittest.TestCase):
    def tree(self, document=None):
        tree = Tree(document)
        self.addCleanup(tree.remove)
        return tree

    def test_includes_the_tables_allow_pass(self):
        cases = [
            ("Network/Live/LiveClient.cpp", "Foundation/Log.h"),
            ("Network/Live/LiveClient.cpp", "Network/Packet.h"),
            ("Decoder/VideoDecoder.h", "Network/Playback/PacingClock.h"),
            ("openglkit/Screen.cpp", "Resources/Resources.h"),
            ("ViewControllers/Store/Site.cpp", "Foundation/Log.h"),
            ("ViewControllers/Wall/VideoView.cpp", "openglkit/Screen.h"),
            ("ViewControllers/Wall/VideoView.cpp", "ViewControllers/Store/SiteInfo.h"),
            ("ViewControllers/Dialogs/PreferenceController.h", "ViewControllers/Wall/VideoViewPreferences.h"),
            ("ViewControllers/MainWindow/AddressBookActions.cpp", "ViewControllers/Store/AddressBook.h"),
            ("ViewControllers/MainWindowController.cpp", "ViewControllers/SitePanel/SitePanelCore.h"),
            ("app/main.cpp", "ViewControllers/ZelvoAppDelegate.h"),
            ("app/main.cpp", "ViewControllers/Wall/VideoViewController.h"),
            ("Network/Packet.cpp", "Packet.h"),
            ("Network/Packet.cpp", "unicode/ucnv.h"),
            ("Network/Packet.cpp", "<unicode/ucnv.h>"),
            ("Network/Live/LiveClient.cpp", "<Foundation/Log.h>"),
            ("Network/Live/LiveClient.cpp", "../Packet.h"),
            ("Network/Live/LiveClient.cpp", "Network/Live/LiveClientDelegate.h"),
            ("Network/ConnectionManager.cpp", "Network/Setup/SetupClient.h"),
            ("Network/ConnectionManager.h", "Network/Playback/PlaybackClientDelegate.h"),
            ("Network/NetworkClient.cpp", "<QAbstractSocket>"),
            ("openglkit/OsdPlane.cpp", "<QPainter>"),
            ("ViewControllers/Controls/Stepper.h", "<QWidget>"),
            ("ViewControllers/Wall/VideoView.h", "<QtWidgets/QWidget>"),
            ("ViewControllers/SiteTree/SiteTreeCore.h", "../Store/Site.h"),
            ("app/main.cpp", "<QApplication>"),
        ]
        for path, included in cases:
            with self.subTest(path=path, included=included):
                tree = self.tree()
                tree.include(path, included)
                self.assertEqual(tree.failures(), [])

    def test_includes_against_the_tables_fail_naming_the_line(self):
        cases = [
            ("Foundation/Log.cpp", "Network/Packet.h", "Foundation/ may include no other folder, not Network/"),
            ("Network/Packet.cpp", "Decoder/VideoDecoder.h", "Network/ may include Foundation/, not Decoder/"),
            ("Decoder/VideoDecoder.cpp", "openglkit/Screen.h", "not openglkit/"),
            ("openglkit/Screen.cpp", "Decoder/VideoDecoder.h", "not Decoder/"),
            ("Resources/Resources.cpp", "Foundation/Log.h", "Resources/ may include no other folder"),
            ("ViewControllers/Store/Site.cpp", "ViewControllers/Wall/VideoView.h", "not ViewControllers/"),
            ("ViewControllers/Store/Site.cpp", "Network/Packet.h", "not Network/"),
            ("app/main.cpp", "Network/Packet.h", "not Network/"),
            ("ViewControllers/SiteTree/SiteTreeCore.h", "ViewControllers/Wall/VideoView.h",
             "the wing SiteTree/ includes Store/, not Wall/"),
            ("ViewControllers/Wall/VideoView.h", "ViewControllers/MainWindow/MainWindowPanes.h", "not MainWindow/"),
            ("ViewControllers/Controls/Stepper.h", "ViewControllers/Store/Site.h", "includes no other wing, not Store/"),
            ("ViewControllers/Wall/VideoView.h", "ViewControllers/MainWindowController.h",
             "the wing Wall/ includes the root of ViewControllers/"),
            ("Network/Packet.cpp", "tests/support/Wait.h", "tests/ has no row"),
            # Project headers in angle brackets reach the same files.
            ("Network/Live/LiveClient.cpp", "<ViewControllers/Wall/VideoView.h>",
             "Network/ may include Foundation/, not ViewControllers/"),
            ("ViewControllers/Store/Site.cpp", "<ViewControllers/Wall/VideoView.h>", "not ViewControllers/"),
            # The base of the protocol and its subfolders.
            ("Network/NetworkClient.h", "Network/Live/LiveClient.h",
             "the part Network/ of Network/ includes none of its subfolders, not Network/Live/"),
            ("Network/NetworkClient.h", "Live/LiveClient.h", "includes none of its subfolders, not Network/Live/"),
            ("Network/NetworkClient.h", "<Network/Live/LiveClient.h>", "not Network/Live/"),
            ("Network/Live/LiveClient.cpp", "Network/Setup/SetupClient.h",
             "the part Network/Live/ of Network/ includes Network/Live/ (its own), not Network/Setup/"),
            ("Network/Playback/PlaybackClient.cpp", "../Live/LiveClient.h", "not Network/Live/"),
            # Qt Widgets in any spelling, where the links do not name them.
            ("openglkit/Screen.cpp", "<QtWidgets/QWidget>", "a Qt Widgets header, and the links of openglkit/"),
            ("openglkit/Screen.cpp", "<QWidget>", "a Qt Widgets header"),
            ("openglkit/Screen.cpp", "<QtWidgets>", "a Qt Widgets header"),
            ("openglkit/Screen.cpp", "<qwidget.h>", "a Qt Widgets header"),
            ("Foundation/Log.cpp", "QWidget", "a Qt Widgets header"),
            ("Decoder/AudioPlayer.cpp", "<QApplication>", "a Qt Widgets header"),
            ("ViewControllers/Store/Site.cpp", "<QtWidgets/qabstractbutton.h>", "a Qt Widgets header"),
            # A relative include is judged by the file it reaches.
            ("ViewControllers/Store/Site.cpp", "../Wall/VideoView.h",
             "may include Foundation/, Resources/, not ViewControllers/ (ViewControllers/Wall/VideoView.h)"),
            ("ViewControllers/SiteTree/SiteTreeCore.h", "../Wall/VideoView.h", "the wing SiteTree/ includes Store/, not Wall/"),
            ("ViewControllers/Wall/VideoView.h", "../MainWindowController.h", "the wing Wall/ includes the root of ViewControllers/"),
            ("Network/Packet.cpp", "../tests/support/Wait.h", "tests/ has no row"),
            ("Network/Packet.cpp", "../../outside.h", "leaves the project"),
        ]
        for path, included, why in cases:
            with self.subTest(path=path, included=included):
                tree = self.tree()
                tree.write("tests/support/Wait.h", "#pragma once\n")
                tree.write("Network/Live/LiveClient.h", "#pragma once\n")
                tree.write(path, "// a comment\n")
                tree.include(path, included)
                failures = tree.failures()
                self.assertEqual(len(failures), 1, failures)
                spelled = included if included.startswith("<") else f'"{included}"'
                self.assertTrue(failures[0].startswith(f"{path}:3: #include {spelled}"), failures[0])
                self.assertIn(why, failures[0])

    def test_a_wing_or_folder_the_tables_do_not_know_fails(self):
        tree = self.tree()
        tree.include("ViewControllers/Playback/PlaybackWindow.h", "ViewControllers/Store/Site.h")
        failures = tree.failures()
        self.assertTrue(any("the wing ViewControllers/Playback/ has no row" in failure for failure in failures), failures)

        tree = self.tree()
        os.rmdir(os.path.join(tree.root, "ViewControllers", "RemoteSetup"))
        self.assertTrue(any("names RemoteSetup/, which is not in" in failure for failure in tree.failures()))

        tree = self.tree()
        tree.include("Network/Remote/RemoteClient.cpp", "Network/Packet.h")
        self.assertEqual(tree.failures(), [f"{layering.DOCUMENT}: the subfolder Network/Remote/ has no row in the subfolders' table"])

        tree = self.tree()
        os.remove(os.path.join(tree.root, "Network", "ConnectionManager.h"))
        self.assertTrue(any("names Network/ConnectionManager.h, which is not there" in failure for failure in tree.failures()))

    def test_the_widget_headers_are_read_from_qt(self):
        headers = layering.widget_headers(layering.qt_headers())
        for widget in ("QWidget", "QApplication", "QAbstractButton", "qwidget.h", "QtWidgets"):
            self.assertIn(widget, headers)
        # Qt Widgets' folder forwards some of Qt Gui's headers; those are no widgets.
        for other in ("QImage", "QPainter", "QAction", "qaction.h", "QObject"):
            self.assertNotIn(other, headers)

    def test_a_table_the_script_cannot_read_stops_it(self):
        with open(os.path.join(PROJECT, layering.DOCUMENT), encoding="utf-8") as text:
            document = text.read()
        broken = {
            "no layers section": document.replace("## Layers", "## Layering"),
            "a folder without backticks": document.replace("| `Decoder/` |", "| Decoder |"),
            "a folder no row names": document.replace("| `Foundation/`, `Resources/` |", "| `Foundation/`, `Kit/` |"),
            "no wings' table": document.replace("| wing | includes |", "| side | includes |"),
            "no subfolders' table": document.replace("| part | subfolders it includes |", "| part | includes |"),
            "a subfolder of another folder": document.replace("`Network/Playback/` | its own |", "`Network/Playback/` | `Decoder/` |"),
            "no links column": document.replace("| may include | links |", "| may include | libraries |"),
        }
        for name, text in broken.items():
            with self.subTest(name):
                self.assertNotEqual(text, document)
                with self.assertRaises(layering.TableError):
                    layering.read_tables(text)

    def test_the_project_itself_keeps_to_its_tables(self):
        self.assertEqual(layering.check(PROJECT), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
