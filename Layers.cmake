# The libraries of the program, one folder each, from the bottom up: a file may include from its
# own folder and from those before it, never from one after it. The build adds them in this
# order; tests/CheckLayers.cmake holds every source to it.
set(QUILTOR_LAYERS
    platform      # errors and messages, paths, windows-1252 text, byte sources, atomic files
    picture       # our own decoder: bitmaps decoded or read row by row, metafiles, icon files
    picture/stage # what a reader says of its pixels; the one stage that shows them as browsers do
    picture/formats # the table of formats both programs read; the readers through their libraries
    picture/icons # the icon reader, Qt's, a shared library loaded by the converter when needed
    rtf           # rich text read from and written to RTF
    conversion    # colour codes, the table writers, the page for today and its shaping
    widgets       # the controls and dialogs the windows are built from
    document      # the text pane, file information and the save name
    ui            # the two windows and the program
    cli           # quiltor-convert
)
# The folders that know nothing of Qt, so that the converter starts without it.
set(QUILTOR_LAYERS_WITHOUT_QT platform picture picture/stage picture/formats rtf conversion cli)
