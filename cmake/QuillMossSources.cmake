# Collects the sources of the given folders (relative to the current source dir).
# New files are picked up on the next build without editing a list.
function(quillmoss_collect out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Precompiled headers: most of a translation unit's compile time goes into Qt's
# own headers. Off by default under a compiler launcher: ccache does not cache
# builds that use a precompiled header unless told to.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(quillmoss_pch_default OFF)
else()
  set(quillmoss_pch_default ON)
endif()
option(QUILLMOSS_PCH "Precompile the common Qt headers" ${quillmoss_pch_default})

set(QUILLMOSS_PCH_QT
  <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue>
  <QList> <QObject> <QPointer> <QString> <QStringList> <functional> <memory> <optional>)
set(QUILLMOSS_PCH_CORO <QCoro/QCoroTask>)
set(QUILLMOSS_PCH_WIDGETS
  <QAbstractButton> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>)

# Gives `target` a precompiled header of the named groups (QT, CORO, WIDGETS).
function(quillmoss_pch target)
  if(NOT QUILLMOSS_PCH)
    return()
  endif()
  set(headers)
  foreach(group IN LISTS ARGN)
    list(APPEND headers ${QUILLMOSS_PCH_${group}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
