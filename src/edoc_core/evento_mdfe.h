#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace db {
class Query;
} // namespace db

namespace kit {
class IKitMDFe;
} // namespace kit

// What the events of an authorised manifest (cancellation, closing, driver inclusion) read about it.

// The event date-time: the database server's clock as "yyyy-mm-ddThh:mm:ss" followed by the
// database session's time zone. With `fuso` (a zone such as "-04:00") it is the same instant
// written in that zone, so that the date-time and a separate time-zone argument never disagree;
// an empty or unreadable `fuso` keeps the session's.
QString dataHoraEventoMDFe(const QString& fuso = {});
// The same from a given server clock and session zone (the routine above reads both).
QString dataHoraEventoMDFe(const QDateTime& servidor, const QString& fusoSessao, const QString& fuso);
// The offset in seconds of a zone written "-03:00"; nothing for any other text.
std::optional<int> segundosDoFuso(const QString& fuso);

// Q_CancelamentoMDFe of one manifest, open: ID_MDFE, JUSTIFICATIVA_CANCELAMENTO,
// DATA_CANCELAMENTO, SITUACAO_MDFE, CHAVE_ACESSO, CNPJ, DATA_CANCELAMENTO_MDFE, FUSO (the company
// state's zone) and PROTOCOLO (the authorisation protocol). DATA_HORA_EVENTO is dataHoraEventoMDFe().
std::unique_ptr<db::Query> abrirCancelamentoMDFe(double id_mdfe, const QString& conexao);
// Q_EncerramentoMDFe of one manifest, open: ID_MDFE, DATA_ENCERRAMENTO, SITUACAO_MDFE,
// CHAVE_ACESSO, CNPJ, NUMERO_PROTOCOLO, EMITENTE_UF_CODIGO_IBGE, EMITENTE_MUNICIPIO_CODIGO,
// CODIGO_EMPRESA and FUSO_HORARIO (the emitter state's zone).
std::unique_ptr<db::Query> abrirEncerramentoMDFe(double id_mdfe, const QString& conexao);

// Stores the XML the kit left for an authorised manifest (DiretorioXmlDestinatario + key +
// "-mdfe.xml") in ARQUIVO_MDFE. Only a key of 44 digits names a file; a missing file stores
// nothing; a file that cannot be read is an error.
void gravarXMLAutorizadoMDFe(kit::IKitMDFe& spdMDFe, int id_mdfe, const QString& chave, const QString& conexao);
