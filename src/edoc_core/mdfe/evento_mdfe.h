#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

namespace db {
class Query;
} // namespace db

namespace kit {
class IKitMDFe;
} // namespace kit

// What the events of an authorised manifest (cancellation, closing, driver inclusion) read about it.

// The event date-time: the database server's clock now, as the real instant written in the zone of
// the emitter's state (`fusoHorario`, the state's FUSO_HORARIO, or the legal time of `uf`), with
// its offset: "2026-12-17T08:12:00-04:00".
QString dataHoraEventoMDFe(const QString& fusoHorario, const QString& uf);
// The same from a given reading of the server's clock (the routine above reads it).
QString dataHoraEventoMDFe(const QDateTime& relogioServidor, const QString& fusoHorario, const QString& uf);

// Q_CancelamentoMDFe of one manifest, open: ID_MDFE, NUMERO_MDFE, JUSTIFICATIVA_CANCELAMENTO,
// DATA_CANCELAMENTO, SITUACAO_MDFE, CHAVE_ACESSO, CNPJ, DATA_CANCELAMENTO_MDFE, PROTOCOLO (the
// authorisation protocol), EMITENTE_UF and FUSO (the emitter state's zone).
std::unique_ptr<db::Query> abrirCancelamentoMDFe(double id_mdfe, const QString& conexao);
// Q_EncerramentoMDFe of one manifest, open: ID_MDFE, NUMERO_MDFE, DATA_ENCERRAMENTO, SITUACAO_MDFE,
// CHAVE_ACESSO, CNPJ, NUMERO_PROTOCOLO, EMITENTE_UF_CODIGO_IBGE, EMITENTE_MUNICIPIO_CODIGO,
// CODIGO_EMPRESA, EMITENTE_UF and FUSO_HORARIO (the emitter state's zone).
std::unique_ptr<db::Query> abrirEncerramentoMDFe(double id_mdfe, const QString& conexao);

// An authority's answer about one manifest as the log shows it, as the send's line does:
// "MDFe: <number> : Resultado: <code>  <reason>", the number as the key carries it.
QString linhaRespostaMDFe(const QString& chave, const QString& codigo, const QString& motivo);

// The code and the reason of the answer to an event (retEventoMDFe, or a procEventoMDFe holding
// it), as the authority wrote them; both empty for a text that is not such an answer.
struct RespostaEventoMDFe
{
    QString cStat;
    QString xMotivo;
    bool registrado() const { return cStat == QLatin1String("135"); }
};
RespostaEventoMDFe lerRespostaEventoMDFe(const QString& resposta);

// The procEventoMDFe the kit left for a registered event of the manifest (its XML folder), empty
// when there is none. Only a key of 44 digits names a file; a file that cannot be read is an error.
QString lerXMLEventoMDFe(kit::IKitMDFe& spdMDFe, const QString& tpEvento, const QString& chave, int sequencia);

// Stores the XML the kit left for an authorised manifest (DiretorioXmlDestinatario + key +
// "-mdfe.xml") in ARQUIVO_MDFE. Only a key of 44 digits names a file; a missing file stores
// nothing; a file that cannot be read is an error.
void gravarXMLAutorizadoMDFe(kit::IKitMDFe& spdMDFe, int id_mdfe, const QString& chave, const QString& conexao);
