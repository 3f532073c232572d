#include "platform/qt/webmodule.h"

#include "platform/modules.h"

#include <QCoreApplication>
#include <QOpenGLContext>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace platform {

namespace {

QOpenGLContext* ownShareContext = nullptr;

void dropShareContext() {
    if (QOpenGLContext::globalShareContext() == ownShareContext)
        qt_gl_set_global_share_context(nullptr);
    delete ownShareContext;
    ownShareContext = nullptr;
}

// The engine draws its pages with OpenGL contexts that share their objects with the windows'.
// Loaded before the application exists it makes that shared context itself; loaded later, it
// finds this one (and with the attribute set, the web views' contexts share with it too).
void prepareSharedContext() {
    if (QOpenGLContext::globalShareContext())
        return;
    ownShareContext = new QOpenGLContext;
    ownShareContext->create();
    qt_gl_set_global_share_context(ownShareContext);
    qAddPostRoutine(dropShareContext);
    // The windows' OpenGL contexts share with it once the attribute is set. Qt warns that it is
    // set late, as it would have made the context itself at the start: it has been made above.
    static QtMessageHandler previous = nullptr;
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (!text.contains(QLatin1String("must be set before QCoreApplication is created")))
                previous(type, context, text);
        });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previous);
}

} // namespace

bool loadWebModule(const QString& name, QString* error) {
    prepareSharedContext();
    return loadModule(name, error);
}

} // namespace platform
