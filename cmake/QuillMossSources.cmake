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
# and GoogleTest's own headers. Off by default under ccache: it does not cache
# builds that use a precompiled header unless told to (see CONTRIBUTING.md), and
# a build without them catches a missing #include the header would hide.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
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
# Nearly every test includes gtest; QtTest only pays in the widget tests, where
# most files use it (and where QT_WIDGETS_LIB changes what it declares).
set(QUILLMOSS_PCH_TEST <gtest/gtest.h>)
set(QUILLMOSS_PCH_QTEST <QSignalSpy> <QTest>)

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

# Lets `target` use the precompiled header of `from`; both must be compiled
# with the same definitions and options.
function(quillmoss_pch_reuse target from)
  if(QUILLMOSS_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
