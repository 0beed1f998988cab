"""The C++ library's own answers, from the helper program built next to the module.

CTest sets GRIV_PY_REFERENCE to the helper (python/tests/reference.cpp); when it
is not set, the helper is looked up next to the imported package.
"""
import os
import pathlib
import subprocess

import pytest


def _helper():
    path = os.environ.get("GRIV_PY_REFERENCE")
    if path:
        return path
    import griv

    # The package's folder sits next to the helper in the build folder.
    candidate = pathlib.Path(griv.__file__).parent.parent / "griv_py_reference"
    return str(candidate) if candidate.exists() else None


class Reference:
    """Sends requests to the helper in one batch; answers as lists of words."""

    def __init__(self, exe):
        self.exe = exe

    def ask(self, requests):
        text = "".join(r + "\n" for r in requests)
        done = subprocess.run([self.exe], input=text, capture_output=True, text=True, check=True)
        lines = done.stdout.split("\n")[:-1]
        assert len(lines) == len(requests)
        answers = []
        for line in lines:
            words = line.split(" ")
            answers.append(None if words[0] == "error" else words[1:])
        return answers


@pytest.fixture(scope="session")
def reference():
    exe = _helper()
    if exe is None:
        pytest.skip("the reference helper griv_py_reference is not built next to the module")
    return Reference(exe)
