"""The files of a checkout, as the checks under tools/ read them."""

import pathlib
import re
import subprocess

SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")


def source_files(root):
    """The C and C++ files: git's tracked files and new ones not ignored; every file under
    `root` but build/ when it is no checkout. Paths relative to `root`."""
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True)
    if listed.returncode == 0:
        paths = listed.stdout.decode().split("\0")
    else:
        paths = [str(p.relative_to(root)) for p in pathlib.Path(root).rglob("*")
                 if p.relative_to(root).parts[0] != "build"]
    return [path for path in paths if SOURCE.search(path) and (pathlib.Path(root) / path).is_file()]
