"""The examples of the documentation run and print what they say: the README's
Python section, the docstrings of the package and its type stubs."""
import ast
import doctest
import importlib.util
import os
import pathlib

import pytest

import griv

HERE = pathlib.Path(__file__).resolve().parent
README = pathlib.Path(os.environ.get("GRIV_README", HERE.parent.parent / "README.md"))
STUBS = HERE.parent / "griv"
FLAGS = doctest.NORMALIZE_WHITESPACE | doctest.ELLIPSIS


def needs(*modules):
    missing = [m for m in modules if importlib.util.find_spec(m) is None]
    if missing:
        pytest.skip(f"the example needs {', '.join(missing)} (Debian: python3-pandas, python3-dask)")


def run(text, name, where):
    test = doctest.DocTestParser().get_doctest(text, {}, name, where, 0)
    assert test.examples, f"{name}: no example"
    runner = doctest.DocTestRunner(optionflags=FLAGS)
    runner.run(test)
    failed, tried = runner.summarize(verbose=False)
    assert failed == 0, f"{name}: {failed} of {tried} examples failed (printed above)"


def readme_python():
    text = README.read_text()
    start = text.index("\n## Python\n")
    return text[start:text.index("\n## ", start + 1)]


def test_the_readme_examples():
    needs("pandas", "dask")
    run(readme_python(), "README.md, Python", str(README))


def test_the_readme_shows_the_three_uses_and_a_real_cluster():
    section = readme_python()
    for shown in ("griv.convert(", "griv.convert_frame(", "griv.dask.convert_frame(",
                  'Client("tcp://scheduler:8786")'):
        assert shown in section, shown


@pytest.mark.parametrize("name, modules", [
    ("convert", ()),
    ("convert_frame", ("pandas",)),
    ("dask.convert_frame", ("pandas", "dask")),
])
def test_the_docstring_examples(name, modules):
    needs(*modules)
    obj = griv
    for part in name.split("."):
        obj = getattr(obj, part)
    run(obj.__doc__, f"griv.{name}", name)


@pytest.mark.parametrize("stub, name, modules", [
    ("__init__.pyi", "convert", ()),
    ("__init__.pyi", "convert_frame", ("pandas",)),
    ("dask.pyi", "convert_frame", ("pandas", "dask")),
])
def test_the_stub_examples(stub, name, modules):
    needs(*modules)
    tree = ast.parse((STUBS / stub).read_text())
    docs = [ast.get_docstring(n) for n in tree.body
            if isinstance(n, ast.FunctionDef) and n.name == name and ast.get_docstring(n)]
    run(docs[-1], f"{stub}: {name}", stub)
