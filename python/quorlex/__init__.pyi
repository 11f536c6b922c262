import os
from typing import Iterable, Iterator, List, Optional, Sequence, Union, overload

_Path = Union[str, "os.PathLike[str]"]

__version__: str
DATA_DIR: str

class FormatError(Exception):
    path: str
    reason: str
    def __init__(self, path: str, reason: str) -> None: ...

class Synonym:
    def __init__(self, text: str, kind: str = "synonym") -> None: ...
    @property
    def text(self) -> str: ...
    @property
    def kind(self) -> str: ...

class Meaning:
    def __init__(self, label: str, gloss: str, synonyms: Sequence[Synonym], definition: str = "",
                 examples: Sequence[str] = [], usage: Sequence[str] = []) -> None: ...
    @property
    def label(self) -> str: ...
    @property
    def gloss(self) -> str: ...
    @property
    def synonyms(self) -> List[Synonym]: ...
    @property
    def definition(self) -> str: ...
    @property
    def examples(self) -> List[str]: ...
    @property
    def usage(self) -> List[str]: ...

class Entry:
    def __init__(self, word: str, found: str, how: str, meanings: Sequence[Meaning]) -> None: ...
    @property
    def word(self) -> str: ...
    @property
    def found(self) -> str: ...
    @property
    def how(self) -> str: ...
    @property
    def meanings(self) -> List[Meaning]: ...

class Thesaurus:
    def __init__(
        self,
        prefix: Optional[_Path] = None,
        *,
        idx: Optional[_Path] = None,
        dat: Optional[_Path] = None,
        forms: Union[bool, _Path] = True,
        hunspell: Optional[_Path] = None,
        language: Optional[str] = None,
    ) -> None: ...
    def lookup(self, word: str, exact: bool = False) -> List[Entry]: ...
    def lookup_many(self, words: Iterable[str], exact: bool = False) -> List[List[Entry]]: ...
    def synonym(
        self,
        word: str,
        seed: Optional[int] = None,
        *,
        related: bool = True,
        generic: bool = False,
        sense: str = "any",
        single: bool = False,
    ) -> str: ...
    def base_forms(self, word: str) -> List[str]: ...
    def __contains__(self, word: object) -> bool: ...
    def __len__(self) -> int: ...
    def words(self, prefix: str = "") -> Iterator[str]: ...
    @overload
    def rewrite(
        self,
        text: str,
        *,
        rate: float = 1.0,
        seed: Optional[int] = None,
        related: bool = False,
        generic: bool = False,
        sense: str = "first",
        single: bool = False,
        stop: bool = True,
        stop_files: Union[_Path, Iterable[_Path]] = (),
        names: bool = False,
        pos: bool = True,
        register: str = "standard",
    ) -> str: ...
    @overload
    def rewrite(
        self,
        text: Iterable[str],
        *,
        rate: float = 1.0,
        seed: Optional[int] = None,
        related: bool = False,
        generic: bool = False,
        sense: str = "first",
        single: bool = False,
        stop: bool = True,
        stop_files: Union[_Path, Iterable[_Path]] = (),
        names: bool = False,
        pos: bool = True,
        register: str = "standard",
    ) -> Iterator[str]: ...
    @property
    def idx(self) -> str: ...
    @property
    def dat(self) -> str: ...
    @property
    def charset(self) -> str: ...
    @property
    def charset_known(self) -> bool: ...
    @property
    def language(self) -> str: ...
    @property
    def forms_available(self) -> bool: ...
    @property
    def forms_note(self) -> str: ...
    @property
    def stop_list(self) -> str: ...
    @property
    def closed(self) -> bool: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Thesaurus": ...
    def __exit__(self, *exception: object) -> None: ...

def check(idx: _Path, dat: _Path) -> List[str]: ...
