#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

#include <QString>
#include <QStringList>

// The RPS (the provisional service receipt) of a service invoice in TX2, as the fiscal-document
// server takes it: the generic layout ("padrao=TecnoNFSe") or the city of Birigui's own.

// The city whose RPS has a layout of its own, as the company's city is stored.
inline const QString kCidadeLayoutProprio = QStringLiteral("BIRIGUI");

// Whether the company's city (`cidade` of the company parameters, any letter case) uses the layout
// of its own.
bool cidadeLayoutProprioNFSe(const QString& cidade);

// The batch's header lines: "formato=tx2", "padrao=TecnoNFSe" (not for Birigui), "nomecidade=".
QStringList cabecalhoLoteNFSe(const QString& cidade);

// One RPS of the invoice `nfe.id_nota` into a new list in `nfe.NFe`, from "INCLUIRRPS" to the
// recipient's e-mail lines, stored on the invoice's ARQUIVO_TX2. `cidade` is the company's city;
// `usuario` the database user whose printing preference decides the printer line.
void gerarNFSe(TNFe& nfe, const QString& cidade, const QString& usuario);

// The SQL of the RPS queries (parameter ID_NOTA_FISCAL; the tag queries also DADOSIMPRESSAO).
QString sqlDadosImpressaoNFSe();
QString sqlTagsNFSe();
QString sqlTagsNFSeBirigui();
QString sqlFaturaNFSe();
QString sqlItensNFSeBirigui();
