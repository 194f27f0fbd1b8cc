#pragma once

#include "platform/db/params.h"
#include "platform/ui/message_dialogs.h"

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

// Small pieces the fixtures share.

// Named values for a statement's parameters.
inline db::Params parametrosSql(std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    db::Params result;
    for (const auto& [nome, v] : valores)
        result.add(QString::fromLatin1(nome)).setValue(v);
    return result;
}

// A dialog's kind as the tests' message lists write it.
inline QString tipoDialogo(ui::DialogKind kind)
{
    switch (kind) {
    case ui::DialogKind::Information:
        return QStringLiteral("informação");
    case ui::DialogKind::Warning:
        return QStringLiteral("aviso");
    case ui::DialogKind::Error:
        return QStringLiteral("erro");
    case ui::DialogKind::Confirmation:
        return QStringLiteral("confirmação");
    }
    return {};
}
