"""Kelvor for QGIS: the structure of a layer's table as the bytes on disk
hold it, by the kelvor program, from the Processing toolbox."""


def classFactory(iface):
    from .plugin import KelvorPlugin

    return KelvorPlugin(iface)
