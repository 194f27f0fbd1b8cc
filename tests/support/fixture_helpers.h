#pragma once

#include "platform/db/params.h"
#include "platform/ui/message_dialogs.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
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

// A company logo as the ERP stores it (PNG bytes): a plain 40 x 20 blue block.
inline QByteArray logotipoPng()
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return png;
}
