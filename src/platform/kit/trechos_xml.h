#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Pieces of the kit's own XML texts (documents it signed, the authority's replies) found by plain
// scanning: these run a few times for every document of a batch, where a pattern compiled per call
// cost more than the rest of the reading.
namespace kit {

// The text of the first `<nome>text</nome>` whose text holds no markup; empty when there is none.
QString textoDoElemento(QStringView xml, const QString& nome);

// Every element of that name as it stands, from `<nome` (followed by a blank or '>') to the first
// `</nome>` after it; elements joined one after the other are no single document.
QStringList trechosDoElemento(QStringView xml, const QString& nome);

// The 44 digits of the first `Id="<prefixo><44 digits>"`; empty when there is none.
QString chaveDoId(QStringView xml, const QString& prefixo);

} // namespace kit
