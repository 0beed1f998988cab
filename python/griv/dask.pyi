"""griv.convert_frame over a Dask DataFrame (type stubs)."""
from typing import Iterable, Literal, Optional, Union

import dask.dataframe as dd

def convert_frame(ddf: dd.DataFrame, from_: str, to: Union[None, str, Iterable[str]] = None,
                  columns: Union[None, str, Iterable[object]] = None,
                  profile: Literal["exact", "classic"] = "exact", keep: bool = True, *,
                  errors: Literal["raise", "nan"] = "raise", mgrs_digits: int = 5,
                  threads: Optional[int] = 1) -> dd.DataFrame:
    """griv.convert_frame on every partition: a lazy frame with the input's
    index, divisions and columns and the converted ones; meta from the
    catalogue (nothing computed to infer it); threads=1 per partition."""
