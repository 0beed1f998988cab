"""GRIV for QGIS: a Processing provider on the griv Python module.

QGIS finds this folder through its plugin path (QGIS_PLUGINPATH for both the
desktop and qgis_process); classFactory is its entry point. When griv is not
importable as it is, the package this folder was installed beside is tried:
cmake --install puts the plugin at <site>/griv/qgis/griv_processing, so that
<site> holds griv itself.
"""
import os
import sys


def _find_griv():
    try:
        import griv  # noqa: F401

        return
    except ImportError:
        pass
    here = os.path.dirname(os.path.abspath(__file__))
    site = os.path.dirname(os.path.dirname(os.path.dirname(here)))
    if os.path.isfile(os.path.join(site, "griv", "__init__.py")) and site not in sys.path:
        sys.path.insert(0, site)


_find_griv()


def classFactory(iface):  # noqa: N802 (QGIS's name)
    from .plugin import GrivPlugin

    return GrivPlugin(iface)
