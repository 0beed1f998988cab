"""griv.convert_frame over a Dask DataFrame (type stubs)."""
from typing import Iterable, Literal, Optional, Union

import dask.dataframe as dd

def convert_frame(ddf: dd.DataFrame, from_: str, to: Union[None, str, Iterable[str]] = None,
                  columns: Union[None, str, Iterable[object]] = None,
                  profile: Literal["exact", "classic"] = "exact", keep: bool = True, *,
                  errors: Literal["raise", "nan"] = "raise", mgrs_digits: int = 5,
                  threads: Optional[int] = 1,
                  axes: Optional[Literal["cadastral", "gis"]] = None,
                  geoid: Optional[object] = None,
                  height: Literal["ellipsoidal", "orthometric"] = "ellipsoidal") -> dd.DataFrame:
    """griv.convert_frame on every partition: a lazy frame with the input's
    index, divisions and columns and the converted ones; meta from the
    catalogue (nothing computed to infer it); threads=1 per partition.

    >>> import dask.dataframe as dd, pandas as pd, griv
    >>> df = pd.DataFrame({"code": ["P1", "P2"], "lat": [43.5, 42.76], "lon": [11.25, 12.5]})
    >>> out = griv.dask.convert_frame(dd.from_pandas(df, npartitions=2), "wgs84", "gb-east")
    >>> out["gb-east_e"].compute().round(3).tolist()
    [2216825.089, 2315437.942]
    """
