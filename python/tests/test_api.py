"""The stub file describes the module as it is, help(quorlex) documents all of it, and its
version is the command's."""

import ast
import inspect
import pydoc
from pathlib import Path

import quorlex
from conftest import run_command

STUB = Path(quorlex.__file__).with_name("__init__.pyi")
# Special methods a stub declares when a class defines them itself.
DECLARED_DUNDERS = {"__init__", "__contains__", "__len__", "__iter__", "__enter__", "__exit__"}


def stub_parameters(function):
    """(name, kind, default) for each parameter of a stub's def."""
    a = function.args
    positional = a.posonlyargs + a.args
    defaults = [None] * (len(positional) - len(a.defaults)) + a.defaults
    params = [(p.arg, "positional", d) for p, d in zip(positional, defaults)]
    if a.vararg:
        params.append((a.vararg.arg, "*", None))
    params += [(p.arg, "keyword", d) for p, d in zip(a.kwonlyargs, a.kw_defaults)]
    if a.kwarg:
        params.append((a.kwarg.arg, "**", None))
    return [(name, kind, None if d is None else ast.literal_eval(d)) for name, kind, d in params]


def runtime_parameters(function):
    """The same for the module's function: Python's own, or a pybind11 one read from the
    signature line pybind11 writes at the head of its docstring."""
    try:
        signature = inspect.signature(function)
    except ValueError:
        line = function.__doc__.splitlines()[0]
        return stub_parameters(ast.parse(f"def {line}: pass").body[0])
    kinds = {inspect.Parameter.VAR_POSITIONAL: "*", inspect.Parameter.VAR_KEYWORD: "**",
             inspect.Parameter.KEYWORD_ONLY: "keyword"}
    return [(p.name, kinds.get(p.kind, "positional"),
             None if p.default is inspect.Parameter.empty else p.default)
            for p in signature.parameters.values()]


def stub_definitions(body):
    """{name: [defs]} (overloads give several) and the names of the other definitions."""
    defs, others = {}, set()
    for node in body:
        if isinstance(node, ast.FunctionDef):
            defs.setdefault(node.name, []).append(node)
        elif isinstance(node, ast.ClassDef):
            others.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            others.add(node.target.id)
        elif isinstance(node, ast.Assign):
            others.update(t.id for t in node.targets)
    return defs, others


def test_the_stub_matches_the_module():
    tree = ast.parse(STUB.read_text())
    defs, others = stub_definitions(tree.body)
    public = {n for n in set(defs) | others if not n.startswith("_") or n == "__version__"}
    assert public == set(quorlex.__all__) | {"__version__"}
    for name, overloads in defs.items():
        for function in overloads:
            assert stub_parameters(function) == runtime_parameters(getattr(quorlex, name)), name

    for cls in (node for node in tree.body if isinstance(node, ast.ClassDef)):
        runtime = getattr(quorlex, cls.name)
        members, fields = stub_definitions(cls.body)
        assert not fields - {"path", "reason"}, cls.name  # FormatError's attributes
        own = {n for n in vars(runtime) if not n.startswith("_") or n in DECLARED_DUNDERS}
        if issubclass(runtime, Exception):
            own.discard("__init__")
            assert set(members) == {"__init__"}
            continue
        assert set(members) == own, cls.name
        for name, overloads in members.items():
            attribute = inspect.getattr_static(runtime, name)
            is_property = any(isinstance(d, ast.Name) and d.id == "property"
                              for d in overloads[0].decorator_list)
            assert is_property == isinstance(attribute, property), f"{cls.name}.{name}"
            if not is_property:
                for function in overloads:
                    assert stub_parameters(function) == runtime_parameters(attribute), \
                        f"{cls.name}.{name}"


def test_help_documents_everything():
    text = pydoc.render_doc(quorlex, renderer=pydoc.plaintext)
    for name in quorlex.__all__:
        obj = getattr(quorlex, name)
        if callable(obj):
            assert inspect.getdoc(obj), name
            assert f"{name}" in text
    for cls in (quorlex.Thesaurus, quorlex.Entry, quorlex.Meaning, quorlex.Synonym):
        assert cls.__module__ == "quorlex"
    for name, attribute in vars(quorlex.Thesaurus).items():
        if not name.startswith("_") or name in DECLARED_DUNDERS:
            assert inspect.getdoc(attribute), f"Thesaurus.{name}"
    assert "lookup_many" in text and "Errors:" in text


def test_every_public_property_has_a_docstring():
    classes = [obj for obj in map(vars(quorlex).get, quorlex.__all__) if inspect.isclass(obj)]
    assert {quorlex.Entry, quorlex.Meaning, quorlex.Synonym, quorlex.Thesaurus} <= set(classes)
    undocumented = []
    for cls in classes:
        for name, attribute in inspect.getmembers(cls, lambda a: isinstance(a, property)):
            if not name.startswith("_") and not inspect.getdoc(attribute):
                undocumented.append(f"{cls.__name__}.{name}")
    assert undocumented == []


def test_the_version_is_the_commands():
    assert run_command("--version") == f"quorlex {quorlex.__version__}\n"
