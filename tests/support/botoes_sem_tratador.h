#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

// The named push and tool buttons of a window that nothing listens to: a button the user can press
// without any effect. Check boxes and radio buttons are read rather than listened to and are left
// out, as are Qt's own inner buttons (tab scrolling, "qt_" names).
inline QStringList botoesSemTratador(const QWidget& janela)
{
    // QObject::receivers is protected; a pointer to it taken through a derived class is not.
    struct Acesso : QObject
    {
        static int receptores(const QObject* o, const char* sinal) { return (o->*(&Acesso::receivers))(sinal); }
    };
    QStringList sem;
    for (const QAbstractButton* b : janela.findChildren<QAbstractButton*>()) {
        const QString nome = b->objectName();
        if (nome.isEmpty() || nome.startsWith(QLatin1String("qt_")) || qobject_cast<const QCheckBox*>(b) ||
            qobject_cast<const QRadioButton*>(b))
            continue;
        if (Acesso::receptores(b, SIGNAL(clicked(bool))) + Acesso::receptores(b, SIGNAL(clicked())) +
                Acesso::receptores(b, SIGNAL(pressed())) + Acesso::receptores(b, SIGNAL(released())) ==
            0)
            sem << nome;
    }
    sem.sort();
    return sem;
}
