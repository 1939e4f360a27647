"""The package's types as a checker reads them: the extension's stub names what the extension
has, every public function and class says what it does, and mypy, finding the package as an
installed one (by its py.typed), takes right calls and refuses wrong ones."""

import ast
import inspect
import os
import pathlib
import shutil
import subprocess

import pytest

import sonabrix
import sonabrix._errors
import sonabrix._sonabrix
import sonabrix.cluster

PACKAGE = pathlib.Path(sonabrix.__file__).parent


def stub_names(body):
    """The names a stub's statements define: classes, functions, annotated names."""
    names = set()
    for node in body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
    return names


def test_the_stub_names_what_the_extension_has():
    stub = ast.parse((PACKAGE / "_sonabrix.pyi").read_text())
    module = sonabrix._sonabrix
    assert (PACKAGE / "py.typed").exists()
    have = {n for n in dir(module) if not n.startswith("__") or n == "__version__"}
    assert stub_names(stub.body) == have
    for node in stub.body:
        if isinstance(node, ast.ClassDef):
            members = {n for n in dir(getattr(module, node.name)) if not n.startswith("__")}
            assert stub_names(node.body) - {"__init__"} == members, node.name


def test_error_kinds_for_checkers_are_the_librarys():
    tree = ast.parse(pathlib.Path(sonabrix._errors.__file__).read_text())
    declared = next(node for node in ast.walk(tree)
                    if isinstance(node, ast.ClassDef) and node.name == "ErrorKind")
    names = [n.targets[0].id for n in declared.body if isinstance(n, ast.Assign)]
    assert names == [kind.name for kind in sonabrix.ErrorKind]


def public_callables():
    for module in (sonabrix, sonabrix.cluster):
        names = module.__all__ if hasattr(module, "__all__") else dir(module)
        for name in names:
            value = getattr(module, name)
            if not name.startswith("_") and (inspect.isfunction(value) or inspect.isclass(value)
                                            or inspect.isbuiltin(value)):
                if getattr(value, "__module__", "").startswith("sonabrix"):
                    yield f"{module.__name__}.{name}", value
    for name in dir(sonabrix.Control):
        if not name.startswith("_"):
            yield f"Control.{name}", getattr(sonabrix.Control, name)


@pytest.mark.parametrize("name, value", list(public_callables()))
def test_every_public_function_and_class_says_what_it_does(name, value):
    doc = inspect.getdoc(value) or ""
    # pybind11 puts the signature first: the text comes after it.
    said = doc.split("\n\n", 1)[-1] if doc.startswith(value.__name__ + "(") else doc
    assert said.strip(), name
    if inspect.isfunction(value):
        signature = inspect.signature(value)
        unannotated = [p.name for p in signature.parameters.values()
                       if p.annotation is inspect.Parameter.empty]
        assert not unannotated and signature.return_annotation is not inspect.Signature.empty, \
            name


RIGHT = '''
import io
import numpy
import sonabrix

data, rate = sonabrix.read("in.wav", dtype="int16", start=-100, always_2d=True)
frames: int = data.shape[0] + rate
sonabrix.write(io.BytesIO(), data, rate, tag="ima")
sonabrix.read(open("in.wav", "rb"), out=numpy.empty((10, 2), numpy.float32))
kind: sonabrix.ErrorKind = sonabrix.ErrorKind.FILE_MISSING
try:
    sonabrix.read("missing.wav")
except sonabrix.Error as e:
    print(e.kind == kind, e.number + 1, e.path)
control = sonabrix.Control()
control.init()
print(control.info_name_tag().upper())
'''

WRONG = '''
import sonabrix

data, rate = sonabrix.read("in.wav", frames="ten")
rate.upper()
sonabrix.Control().open_file(3.5)
'''


def test_mypy_takes_right_calls_and_refuses_wrong_ones(tmp_path):
    if shutil.which("mypy") is None:
        pytest.skip("mypy is not installed (scripts/install-deps installs it)")
    # Found on PYTHONPATH as an installed package is: a checker reads its types only by py.typed.
    env = dict(os.environ, PYTHONPATH=str(PACKAGE.parent), MYPY_CACHE_DIR=str(tmp_path / "cache"))
    results = {}
    for name, text in [("right", RIGHT), ("wrong", WRONG)]:
        (tmp_path / f"{name}.py").write_text(text)
        results[name] = subprocess.run(
            ["/usr/bin/python3", "-m", "mypy", "--python-executable", "/usr/bin/python3",
             "--no-error-summary", str(tmp_path / f"{name}.py")],
            capture_output=True, text=True, env=env, cwd=tmp_path)
    assert results["right"].returncode == 0, results["right"].stdout
    wrong = results["wrong"].stdout
    assert results["wrong"].returncode == 1
    assert 'Argument "frames" to "read"' in wrong
    assert '"int" has no attribute "upper"' in wrong
    assert 'Argument 1 to "open_file" of "Control"' in wrong


def test_mypy_finds_every_function_of_the_package_annotated(tmp_path):
    if shutil.which("mypy") is None:
        pytest.skip("mypy is not installed (scripts/install-deps installs it)")
    env = dict(os.environ, PYTHONPATH=str(PACKAGE.parent), MYPY_CACHE_DIR=str(tmp_path / "cache"))
    checked = subprocess.run(
        ["/usr/bin/python3", "-m", "mypy", "--python-executable", "/usr/bin/python3",
         "--disallow-untyped-defs", "--disallow-incomplete-defs", "-p", "sonabrix"],
        capture_output=True, text=True, env=env, cwd=tmp_path)
    assert checked.returncode == 0, checked.stdout
