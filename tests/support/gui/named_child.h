#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <source_location>

namespace sw::test {

// The one child of `parent` of type W named `name`, looked for in parent's own window only: a dialog
// the window owns is a window of its own, with names of its own. A name that is missing or taken twice
// ends the test program at once, naming the caller's line, rather than letting the test go on with the
// wrong control or crash on a null pointer.
template <class W>
W* namedChild(const QObject* parent, const char* name,
              std::source_location caller = std::source_location::current()) {
    const auto* parentWidget = qobject_cast<const QWidget*>(parent);
    const QWidget* window = parentWidget != nullptr ? parentWidget->window() : nullptr;
    W* found = nullptr;
    int count = 0;
    for (W* candidate : parent->findChildren<W*>(QString::fromLatin1(name))) {
        const auto* widget = qobject_cast<const QWidget*>(candidate);
        if (window != nullptr && widget != nullptr && widget->window() != window) {
            continue;
        }
        found = candidate;
        ++count;
    }
    if (count != 1) {
        qFatal("%s:%u: %s of %s named \"%s\"", caller.file_name(), caller.line(),
               count == 0 ? "no child" : "more than one child", W::staticMetaObject.className(), name);
    }
    return found;
}

} // namespace sw::test
