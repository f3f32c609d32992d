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


class Tree:
    """A scratch project: the real document, every folder and wing its tables name, and
    the includes of the known exceptions."""

    def __init__(self, document=None):
        self.root = tempfile.mkdtemp(prefix="zelvo-layering-")
        os.makedirs(os.path.join(self.root, "docs"))
        if document is None:
            shutil.copy(os.path.join(PROJECT, layering.DOCUMENT), os.path.join(self.root, layering.DOCUMENT))
        else:
            self.write(layering.DOCUMENT, document)
        with open(os.path.join(self.root, layering.DOCUMENT), encoding="utf-8") as text:
            layers, wings = layering.read_tables(text.read())
        for folder, _ in layers:
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        for wing in wings:
            os.makedirs(os.path.join(self.root, layering.APPLICATION, wing), exist_ok=True)
        for path, included in layering.KNOWN_EXCEPTIONS:
            self.include(path, included)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "a", encoding="utf-8") as file:
            file.write(text)

    def include(self, path, included):
        self.write(path, f'#pragma once\n#include "{included}"\n')

    def failures(self):
        return layering.check(self.root)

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
        ]
        for path, included, why in cases:
            with self.subTest(path=path, included=included):
                tree = self.tree()
                tree.write("tests/support/Wait.h", "#pragma once\n")
                tree.write(path, "// a comment\n")
                tree.include(path, included)
                failures = tree.failures()
                self.assertEqual(len(failures), 1, failures)
                self.assertTrue(failures[0].startswith(f'{path}:3: #include "{included}"'), failures[0])
                self.assertIn(why, failures[0])

    def test_a_wing_or_folder_the_tables_do_not_know_fails(self):
        tree = self.tree()
        tree.include("ViewControllers/Playback/PlaybackWindow.h", "ViewControllers/Store/Site.h")
        failures = tree.failures()
        self.assertTrue(any("the wing ViewControllers/Playback/ has no row" in failure for failure in failures), failures)

        tree = self.tree()
        os.rmdir(os.path.join(tree.root, "ViewControllers", "RemoteSetup"))
        self.assertTrue(any("names RemoteSetup/, which is not in" in failure for failure in tree.failures()))

    def test_a_known_exception_that_no_longer_happens_fails(self):
        if not layering.KNOWN_EXCEPTIONS:
            self.skipTest("no known exceptions left")
        tree = self.tree()
        path, included = sorted(layering.KNOWN_EXCEPTIONS)[0]
        os.remove(os.path.join(tree.root, path))
        failures = tree.failures()
        self.assertEqual(len(failures), 1, failures)
        self.assertIn("no longer happens", failures[0])

    def test_a_table_the_script_cannot_read_stops_it(self):
        with open(os.path.join(PROJECT, layering.DOCUMENT), encoding="utf-8") as text:
            document = text.read()
        broken = {
            "no layers section": document.replace("## Layers", "## Layering"),
            "a folder without backticks": document.replace("| `Decoder/` |", "| Decoder |"),
            "a folder no row names": document.replace("| `Foundation/`, `Resources/` |", "| `Foundation/`, `Kit/` |"),
            "no wings' table": document.replace("| wing | includes |", "| part | includes |"),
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
