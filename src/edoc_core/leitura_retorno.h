#pragma once

#include "edoc_core/retorno_manager.h"

#include <QDateTime>
#include <QString>

// Readers of the tax authority's replies as the kit returns them. Each takes the reply text and
// returns a fresh record: the raw cStat in `situacao`, xMotivo in `descricaoSituacao` (status of
// service: `descricaoRetorno`), dates as "dd/mm/yyyy hh:mm:ss", and the whole reply in `XML`.
// A text that is not XML raises platform::Error naming the operation; a reply without the
// expected groups leaves their fields empty.
TRetornoManager lerRetornoStatusServico(const QString& xml);
TRetornoManager lerRetornoEnvio(const QString& xml);
TRetornoManager lerRetornoConsultaDocumento(const QString& xml);
// protNFe holds exactly `quantidade` elements, in the reply's order; further groups are ignored.
TRetornoRecibo lerRetornoConsultaRecibo(const QString& xml, int quantidade);
TRetornoManager lerRetornoEvento(const QString& xml);
TRetornoManager lerRetornoInutilizacao(const QString& xml);

// The document status letter of an authority code (A, C, P, G, E, X, D).
QString retornaSituacaoPorCStat(int cStat);
// "2024-03-05T14:07:09-03:00" gives "05/03/2024 14:07:09"; a shorter text gives the pieces it has.
QString converterDataXML(const QString& texto);
// "yyyy-mm-ddThh:mm:ss" followed by the time zone when it is not empty.
QString formatarDataHoraEvento(const QString& fuso, const QDateTime& dataHora);
// The text after marcaInicio and its closing character, up to marcaFim; empty without marcaInicio.
QString extrairValorTag(const QString& texto, const QString& marcaInicio, const QString& marcaFim);
