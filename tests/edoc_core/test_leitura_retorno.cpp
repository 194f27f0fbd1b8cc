/*
 * Feeds tax authority reply texts to the lerRetorno* readers and checks the records that come out.
 * Small builders assemble MDF-e replies, a table pairs a text with its reader and the fields to
 * expect, and campo turns a field name into that field's value. Other tests pin what makes a
 * reader throw, how long a receipt's list is, the status letters and the date and tag helpers. The
 * last test replaces the handwritten texts with the simulator's own; values read from one reply go
 * into later calls there, so its steps must keep their order.
 */
#include "edoc_core/leitura_retorno.h"

#include "kit/kit_fixture.h"
#include "platform/core/error.h"

#include <functional>

namespace {

// The access key that the MDF-e builders write into chMDFe. The expected values compare against
// the same constant, so a reader that cut or reformatted the key would fail.
const QString kMDFe = QStringLiteral("35240312345678000190580010000001231000001238");

// Wraps conteudo in a protocol that already has its key and receipt time. nProt, cStat and xMotivo
// are left to the caller, because whether they are present is what tells an authorized, a rejected
// and a denied reply apart. Both arguments go through one arg call, so a percent sign inside
// conteudo is not taken for a placeholder.
QString protMDFe(const QString& conteudo)
{
    return QStringLiteral("<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>KIT-SIM</verAplic>"
                          "<chMDFe>%1</chMDFe><dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto>%2</infProt></protMDFe>")
        .arg(kMDFe, conteudo);
}

// The reply to a send. cStat and xMotivo stand at the outer level, apart from those inside the
// protocol, and protocolo is inserted as raw markup: an empty string gives a reply with no
// protMDFe at all, as for a manifest still in processing.
QString envioMDFe(const QString& cStat, const QString& xMotivo, const QString& protocolo)
{
    return QStringLiteral("<retMDFe versao=\"3.00\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>KIT-SIM</verAplic>"
                          "<cStat>%1</cStat><xMotivo>%2</xMotivo>%3</retMDFe>")
        .arg(cStat, xMotivo, protocolo);
}

// An event as the MDF-e query lists it: the whole procEventoMDFe inside a group of that name.
QString eventoMDFe(const QString& tpEvento, const QString& nProt, const QString& dhRegEvento)
{
    // The type %1 is written twice, in the event that was sent and in the authority's answer to
    // it, while the number and the registration time occur in the answer alone. The placeholders
    // are numbered by argument and not by position: %3, the time, comes before %2, the protocol.
    return QStringLiteral("<procEventoMDFe versao=\"3.00\"><procEventoMDFe versao=\"3.00\"><eventoMDFe><infEvento Id=\"ID\"><tpEvento>%1</tpEvento>"
                          "</infEvento></eventoMDFe><retEventoMDFe versao=\"3.00\"><infEvento><tpAmb>2</tpAmb>"
                          "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a MDF-e</xMotivo>"
                          "<chMDFe>%4</chMDFe><tpEvento>%1</tpEvento><nSeqEvento>1</nSeqEvento>"
                          "<dhRegEvento>%3</dhRegEvento><nProt>%2</nProt></infEvento></retEventoMDFe></procEventoMDFe></procEventoMDFe>")
        .arg(tpEvento, nProt, dhRegEvento, kMDFe);
}

// The outer cStat gives the document's present state, while the protocol placed in resto can still
// carry the 100 of the original authorization and an event its own 135. For a cancelled manifest
// the three are 101, 100 and 135, and situacao has to come out as 101. Callers join protocol and
// events by plain concatenation.
QString consultaMDFe(const QString& cStat, const QString& xMotivo, const QString& resto)
{
    return QStringLiteral("<retConsSitMDFe versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>KIT-SIM</verAplic>"
                          "<cStat>%1</cStat><xMotivo>%2</xMotivo><cUF>35</cUF>%3</retConsSitMDFe>")
        .arg(cStat, xMotivo, resto);
}

// The fields a case checks, by name.
using Campos = std::vector<std::pair<const char*, QString>>;

// Lets a table row name just the fields it cares about, so fields left out of a row are not
// checked. The lookup uses at(), which throws on an unknown name: a misspelt field fails the test
// instead of passing unnoticed. A new field needs an entry here before a row can use it.
QString campo(const TRetornoManager& r, const std::string& nome)
{
    // Static, so the map is built on the first call and reused for the later fields and rows.
    static const std::map<std::string, std::function<QString(const TRetornoManager&)>> leitores = {
        {"situacao", [](const TRetornoManager& r) { return r.situacao; }},
        {"descricaoSituacao", [](const TRetornoManager& r) { return r.descricaoSituacao; }},
        {"descricaoRetorno", [](const TRetornoManager& r) { return r.descricaoRetorno; }},
        {"codigoRetorno", [](const TRetornoManager& r) { return r.codigoRetorno; }},
        {"recibo", [](const TRetornoManager& r) { return r.recibo; }},
        {"chaveAcesso", [](const TRetornoManager& r) { return r.chaveAcesso; }},
        {"protocolo", [](const TRetornoManager& r) { return r.protocolo; }},
        {"dataAutorizacao", [](const TRetornoManager& r) { return r.dataAutorizacao; }},
        {"protocoloCancelamento", [](const TRetornoManager& r) { return r.protocoloCancelamento; }},
        {"dataCancelamento", [](const TRetornoManager& r) { return r.dataCancelamento; }},
        {"protocoloEncerramento", [](const TRetornoManager& r) { return r.protocoloEncerramento; }},
        {"dataEncerramento", [](const TRetornoManager& r) { return r.dataEncerramento; }},
    };
    return leitores.at(nome)(r);
}

} // namespace

// The rows on events show that the type decides the fields: 110111 fills the cancellation pair,
// 110112 the closing pair, 110114 neither, and an event without a type neither, although it has a
// protocol number. The rows on sends show that protocolo comes from the nProt element alone: the
// duplicate reply quotes a number inside xMotivo and protocolo still stays empty. In the NF-e
// batch reply dhRecbto stands outside a protocol, so dataAutorizacao stays empty too.
TEST(LeituraRetorno, EveryReplyShapeFillsItsFields)
{
    // The inside of an authorized protocol, shared by the send row and the query rows. In the
    // queries it shows that the original protocol number survives next to the number of the event
    // that cancelled or closed the manifest.
    const QString autorizado = QStringLiteral("<nProt>135240000000001</nProt><cStat>100</cStat>"
                                              "<xMotivo>Autorizado o uso do MDF-e</xMotivo>");
    // Readers differ in where they put the status. The service status fills descricaoRetorno and
    // leaves descricaoSituacao empty; the voiding of numbers fills codigoRetorno and leaves
    // situacao empty. For an NF-e event the inner 135 wins over the batch's 128, and xEvento is
    // appended to the reason, giving "Evento registrado. Cancelamento"; the MDF-e event row has an
    // xEvento as well, yet expects the reason alone.
    const struct
    {
        const char* caso;
        // The reader is part of the row, so replies of different services share one loop. A reader
        // with further parameters, such as the receipt's, does not fit this signature and has its
        // own test.
        std::function<TRetornoManager(const QString&)> ler;
        QString xml;
        // An expected QString() means the field must be empty. A null and an empty QString compare
        // equal, so the rows do not tell the two apart.
        Campos esperados;
    } casos[] = {
        {"envio autorizado", lerRetornoEnvio, envioMDFe(QStringLiteral("100"), QStringLiteral("Autorizado o uso do MDF-e"), protMDFe(autorizado)),
         {{"situacao", QStringLiteral("100")}, {"descricaoSituacao", QStringLiteral("Autorizado o uso do MDF-e")},
          {"chaveAcesso", kMDFe}, {"protocolo", QStringLiteral("135240000000001")},
          {"dataAutorizacao", QStringLiteral("05/03/2024 14:07:09")}, {"descricaoRetorno", QString()}}},
        {"envio rejeitado", lerRetornoEnvio,
         envioMDFe(QStringLiteral("215"), QStringLiteral("Rejeicao: Falha no schema XML"),
                   protMDFe(QStringLiteral("<cStat>215</cStat><xMotivo>Rejeicao: Falha no schema XML</xMotivo>"))),
         {{"situacao", QStringLiteral("215")}, {"chaveAcesso", kMDFe}, {"protocolo", QString()}}},
        {"envio denegado", lerRetornoEnvio,
         envioMDFe(QStringLiteral("110"), QStringLiteral("Uso Denegado"),
                   protMDFe(QStringLiteral("<nProt>135240000000002</nProt><cStat>110</cStat>"))),
         {{"situacao", QStringLiteral("110")}, {"protocolo", QStringLiteral("135240000000002")}}},
        {"envio em processamento", lerRetornoEnvio, envioMDFe(QStringLiteral("105"), QStringLiteral("Lote em processamento"), QString()),
         {{"situacao", QStringLiteral("105")}, {"chaveAcesso", QString()}}},
        {"envio em duplicidade", lerRetornoEnvio,
         envioMDFe(QStringLiteral("204"), QStringLiteral("Rejeicao: Duplicidade de MDF-e [nProt:135240000000001]"),
                   QStringLiteral("<protMDFe><infProt><chMDFe>%1</chMDFe></infProt></protMDFe>").arg(kMDFe)),
         {{"situacao", QStringLiteral("204")}, {"chaveAcesso", kMDFe}, {"protocolo", QString()}}},
        {"envio em contingência", lerRetornoEnvio,
         envioMDFe(QStringLiteral("999"), QStringLiteral("MDF-e REGISTRADA em contingencia (999)"), protMDFe(QString())),
         {{"situacao", QStringLiteral("999")}, {"descricaoSituacao", QStringLiteral("MDF-e REGISTRADA em contingencia (999)")}}},
        {"envio de lote NF-e", lerRetornoEnvio,
         QStringLiteral("<retEnviNFe versao=\"4.00\"><cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo>"
                        "<dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto><infRec><nRec>358240000000001</nRec><tMed>1</tMed>"
                        "</infRec></retEnviNFe>"),
         {{"situacao", QStringLiteral("103")}, {"recibo", QStringLiteral("358240000000001")}, {"dataAutorizacao", QString()}}},
        {"envio CT-e", lerRetornoEnvio,
         QStringLiteral("<retCTe><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo><protCTe><infProt>"
                        "<chCTe>35240312345678000190570010000007891000007890</chCTe><dhRecbto>2024-03-05T14:07:09-03:00"
                        "</dhRecbto><nProt>135240000000003</nProt></infProt></protCTe></retCTe>"),
         {{"chaveAcesso", QStringLiteral("35240312345678000190570010000007891000007890")},
          {"protocolo", QStringLiteral("135240000000003")}}},
        {"consulta cancelado", lerRetornoConsultaDocumento,
         consultaMDFe(QStringLiteral("101"), QStringLiteral("Cancelamento de MDF-e homologado"),
                      protMDFe(autorizado) + eventoMDFe(QStringLiteral("110111"), QStringLiteral("235240000000002"),
                                                        QStringLiteral("2024-03-06T09:00:00-03:00"))),
         {{"situacao", QStringLiteral("101")}, {"protocolo", QStringLiteral("135240000000001")},
          {"protocoloCancelamento", QStringLiteral("235240000000002")},
          {"dataCancelamento", QStringLiteral("06/03/2024 09:00:00")}, {"protocoloEncerramento", QString()}}},
        {"consulta encerrado", lerRetornoConsultaDocumento,
         consultaMDFe(QStringLiteral("132"), QStringLiteral("Encerramento de MDF-e homologado"),
                      protMDFe(autorizado) + eventoMDFe(QStringLiteral("110112"), QStringLiteral("235240000000004"),
                                                        QStringLiteral("2024-03-07T10:30:00-03:00"))),
         {{"situacao", QStringLiteral("132")}, {"chaveAcesso", kMDFe}, {"protocolo", QStringLiteral("135240000000001")},
          {"dataAutorizacao", QStringLiteral("05/03/2024 14:07:09")},
          {"protocoloEncerramento", QStringLiteral("235240000000004")},
          {"dataEncerramento", QStringLiteral("07/03/2024 10:30:00")}, {"protocoloCancelamento", QString()}}},
        {"consulta com inclusão de condutor", lerRetornoConsultaDocumento,
         consultaMDFe(QStringLiteral("100"), QStringLiteral("Autorizado o uso do MDF-e"),
                      protMDFe(autorizado) + eventoMDFe(QStringLiteral("110114"), QStringLiteral("235240000000005"),
                                                        QStringLiteral("2024-03-06T11:00:00-03:00"))),
         {{"situacao", QStringLiteral("100")}, {"protocolo", QStringLiteral("135240000000001")},
          {"protocoloCancelamento", QString()}, {"protocoloEncerramento", QString()}}},
        {"consulta de evento sem tipo", lerRetornoConsultaDocumento,
         consultaMDFe(QStringLiteral("101"), QStringLiteral("Cancelamento"),
                      QStringLiteral("<procEventoMDFe><retEventoMDFe><infEvento><nProt>9</nProt></infEvento></retEventoMDFe>"
                                     "</procEventoMDFe>")),
         {{"situacao", QStringLiteral("101")}, {"protocoloCancelamento", QString()}}},
        {"consulta NF-e cancelada", lerRetornoConsultaDocumento,
         QStringLiteral("<retConsSitNFe><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>"
                        "<procEventoNFe><evento/><retEvento><infEvento><cStat>135</cStat><chNFe>K</chNFe>"
                        "<tpEvento>110111</tpEvento><dhRegEvento>2024-03-06T09:00:00-03:00</dhRegEvento>"
                        "<nProt>235240000000002</nProt></infEvento></retEvento></procEventoNFe></retConsSitNFe>"),
         {{"situacao", QStringLiteral("101")}, {"chaveAcesso", QStringLiteral("K")},
          {"protocoloCancelamento", QStringLiteral("235240000000002")}}},
        {"status do serviço", lerRetornoStatusServico,
         QStringLiteral("<retConsStatServMDFe><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServMDFe>"),
         {{"situacao", QStringLiteral("107")}, {"descricaoRetorno", QStringLiteral("Servico em Operacao")},
          {"descricaoSituacao", QString()}}},
        {"evento MDF-e", lerRetornoEvento,
         QStringLiteral("<retEventoMDFe versao=\"3.00\"><infEvento><cStat>135</cStat><xMotivo>Evento registrado e vinculado "
                        "a MDF-e</xMotivo><chMDFe>%1</chMDFe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento>"
                        "<dhRegEvento>2024-03-06T09:00:00-03:00</dhRegEvento><nProt>235240000000002</nProt></infEvento>"
                        "</retEventoMDFe>")
             .arg(kMDFe),
         {{"situacao", QStringLiteral("135")}, {"chaveAcesso", kMDFe},
          {"descricaoSituacao", QStringLiteral("Evento registrado e vinculado a MDF-e")},
          {"protocoloCancelamento", QStringLiteral("235240000000002")},
          {"dataCancelamento", QStringLiteral("06/03/2024 09:00:00")}}},
        {"evento NF-e", lerRetornoEvento,
         QStringLiteral("<retEnvEvento><idLote>1</idLote><cStat>128</cStat><retEvento><infEvento><cStat>135</cStat>"
                        "<xMotivo>Evento registrado</xMotivo><chNFe>K</chNFe><xEvento>Cancelamento</xEvento>"
                        "<nProt>235240000000002</nProt></infEvento></retEvento></retEnvEvento>"),
         {{"situacao", QStringLiteral("135")}, {"descricaoSituacao", QStringLiteral("Evento registrado. Cancelamento")},
          {"protocoloCancelamento", QStringLiteral("235240000000002")}}},
        {"evento recusado", lerRetornoEvento,
         QStringLiteral("<retEventoCTe><infEvento><cStat>222</cStat><xMotivo>Rejeicao: Protocolo de Autorizacao de Uso "
                        "difere do cadastrado</xMotivo><chCTe>K</chCTe></infEvento></retEventoCTe>"),
         {{"situacao", QStringLiteral("222")}, {"protocoloCancelamento", QString()}}},
        {"inutilização", lerRetornoInutilizacao,
         QStringLiteral("<retInutNFe><infInut><tpAmb>2</tpAmb><cStat>102</cStat><xMotivo>Inutilizacao de numero "
                        "homologado</xMotivo><dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto><nProt>335240000000003</nProt>"
                        "</infInut></retInutNFe>"),
         {{"codigoRetorno", QStringLiteral("102")}, {"descricaoRetorno", QStringLiteral("Inutilizacao de numero homologado")},
          {"protocolo", QStringLiteral("335240000000003")}, {"dataAutorizacao", QStringLiteral("05/03/2024 14:07:09")},
          {"situacao", QString()}}},
    };
    for (const auto& caso : casos) {
        const TRetornoManager retorno = caso.ler(caso.xml);
        // The fields of a row are compared one by one with the row's name and the field's name in
        // the message, so a failure can be located without counting rows.
        for (const auto& [nome, valor] : caso.esperados)
            EXPECT_EQ(campo(retorno, nome), valor) << caso.caso << " / " << nome;
        // The record also keeps the reply it was read from. XML is a list of lines, and joining it
        // with line breaks must give back the text unchanged; this holds for refused replies as
        // much as for accepted ones.
        EXPECT_EQ(retorno.XML.join(QLatin1Char('\n')), caso.xml) << caso.caso;
    }
}

// The caller's count, not the reply, sets the length of protNFe. The reply here holds two
// protocols: asking for 1 keeps the first, asking for 3 gives both and an empty third record, and
// asking for 0 gives an empty list. Code that walks the list by its own number of notes therefore
// stays within range, but has to expect records without a key.
TEST(LeituraRetorno, ReceiptHoldsExactlyTheAnnouncedNumberOfNotes)
{
    const QString prot = QStringLiteral("<protNFe><infProt><chNFe>%1</chNFe><cStat>%2</cStat><nProt>%3</nProt>"
                                        "<dhRecbto>2024-03-05T14:07:14-03:00</dhRecbto><xMotivo>%4</xMotivo></infProt></protNFe>");
    // A processed batch with mixed results: note A is authorized, note B is rejected with 233 and
    // has an empty nProt. The batch's own 104 says only that processing ended, so each note's
    // outcome must be read from its protocol.
    const QString xml = QStringLiteral("<retConsReciNFe><nRec>358240000000001</nRec><cStat>104</cStat><xMotivo>Lote "
                                       "processado</xMotivo><cUF>35</cUF><dhRecbto>2024-03-05T14:07:14-03:00</dhRecbto>%1%2"
                                       "</retConsReciNFe>")
                            .arg(prot.arg(QStringLiteral("A"), QStringLiteral("100"), QStringLiteral("1"),
                                          QStringLiteral("Autorizado o uso da NF-e")),
                                 prot.arg(QStringLiteral("B"), QStringLiteral("233"), QString(),
                                          QStringLiteral("Rejeicao: IE do destinatario nao cadastrada")));
    const TRetornoRecibo um = lerRetornoConsultaRecibo(xml, 1);
    EXPECT_EQ(um.nRec, QStringLiteral("358240000000001"));
    EXPECT_EQ(um.cStat, QStringLiteral("104"));
    EXPECT_EQ(um.dhRecbto, QStringLiteral("05/03/2024 14:07:14"));
    // The reply carries cUF 35, but the field is expected empty, so callers of this reader cannot
    // take the state from it.
    EXPECT_EQ(um.cUF, QString());
    // Fatal on purpose, here and for the three below: at() on a shorter list would stop the whole
    // test program instead of failing this one test.
    ASSERT_EQ(um.protNFe.size(), 1);
    EXPECT_EQ(um.protNFe.at(0).chaveAcesso, QStringLiteral("A"));

    const TRetornoRecibo tres = lerRetornoConsultaRecibo(xml, 3);
    ASSERT_EQ(tres.protNFe.size(), 3);
    EXPECT_EQ(tres.protNFe.at(1).chaveAcesso, QStringLiteral("B"));
    EXPECT_EQ(tres.protNFe.at(1).situacao, QStringLiteral("233"));
    EXPECT_EQ(tres.protNFe.at(1).descricaoSituacao, QStringLiteral("Rejeicao: IE do destinatario nao cadastrada"));
    // A note taken from a receipt keeps its own XML as well, not just the fields read from it.
    EXPECT_FALSE(tres.protNFe.at(1).XML.isEmpty());
    // The padding record: the reply had no third protocol, so its key is empty.
    EXPECT_EQ(tres.protNFe.at(2).chaveAcesso, QString());
    EXPECT_TRUE(lerRetornoConsultaRecibo(xml, 0).protNFe.isEmpty());
}

// Text that cannot be read as a reply must end in a platform::Error and never in an empty record,
// which a caller could take for a real answer with no status. Another exception type is not caught
// here and would fail the test.
TEST(LeituraRetorno, TextThatIsNotXmlRaisesNamingTheOperation)
{
    // The form in which a communication failure arrives in place of a reply: the word EXCEPTION, a
    // class name and a message, separated by bars. It has no markup, so the readers must reject
    // it.
    const QString excecao = QStringLiteral("EXCEPTION|ErroComunicacao|Tempo limite de comunicação com a SEFAZ excedido");
    // The inputs are unreadable in different ways: plain text, an empty string and an element that
    // is never closed. The last one is well-formed XML that declares an entity in a DOCTYPE, and
    // it is refused all the same. The lambdas give readers with different parameters one common
    // signature.
    for (const auto& ler : std::initializer_list<std::function<void()>>{
             [&] { lerRetornoEnvio(excecao); }, [&] { lerRetornoEvento(excecao); },
             [&] { lerRetornoConsultaDocumento(QString()); }, [&] { lerRetornoConsultaRecibo(QStringLiteral("<a>"), 1); },
             [&] { lerRetornoStatusServico(QStringLiteral("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>")); }}) {
        try {
            ler();
            // Reached only when the reader returned normally. The failure is not fatal, so the
            // remaining readers are still tried.
            ADD_FAILURE();
        } catch (const platform::Error& erro) {
            // Compares the common start of the message; the operation that follows it differs from
            // reader to reader and is not checked here.
            EXPECT_TRUE(erro.message().startsWith(QStringLiteral("Retorno inválido na "))) << qPrintable(erro.message());
        }
    }
}

// A reply nested far deeper, or far larger, than any of the authority's is refused before the DOM
// reads it: the DOM's cost grows far faster than the text with the nesting.
TEST(LeituraRetorno, RepliesBeyondTheAuthoritysShapeAreRefusedBeforeTheyAreRead)
{
    // Well-formed, so a refusal cannot come from a syntax error. The 100000 pairs of tags take
    // 700000 characters, about a third of the large reply below, which keeps this case about depth
    // and not about size.
    const QString profunda = QStringLiteral("<retMDFe><cStat>100</cStat>") + QStringLiteral("<a>").repeated(100000) +
                             QStringLiteral("</a>").repeated(100000) + QStringLiteral("</retMDFe>");
    // The opposite case: 2097152 characters of text in a single element, only two levels deep.
    const QString grande = QStringLiteral("<retMDFe><xMotivo>") + QString(2 * 1024 * 1024, QLatin1Char('x')) +
                           QStringLiteral("</xMotivo></retMDFe>");
    for (const QString& resposta : {profunda, grande}) {
        try {
            lerRetornoConsultaDocumento(resposta);
            // Reaching this line means the reply was read instead of refused.
            ADD_FAILURE() << "lido";
        } catch (const platform::Error& erro) {
            EXPECT_TRUE(erro.message().startsWith(QStringLiteral("Retorno inválido na "))) << qPrintable(erro.message());
            // The wording tells which rule stopped the reply: the deep one must mention levels
            // ("níveis") and the large one the limit ("limite"). Without this check, one rule
            // catching both inputs would go unnoticed.
            EXPECT_TRUE(erro.message().contains(resposta == profunda ? QStringLiteral("níveis") : QStringLiteral("limite")))
                << qPrintable(erro.message());
        }
    }
    // The nesting of the authority's own replies reads as before.
    const QString nivelado = QStringLiteral("<retMDFe><cStat>100</cStat>") + QStringLiteral("<a>").repeated(30) +
                             QStringLiteral("</a>").repeated(30) + QStringLiteral("</retMDFe>");
    // Thirty nested elements under the root make 31 levels, which must stay within the depth
    // allowed. The root is that of a send reply, yet the query reader still finds its cStat.
    EXPECT_EQ(lerRetornoConsultaDocumento(nivelado).situacao, QStringLiteral("100"));
}

// Reduces the authority's numeric codes to the one-letter status. Several codes share a letter, so
// the letter cannot be turned back into a code.
TEST(LeituraRetorno, StatusLettersOfTheAuthorityCodes)
{
    // 110 gives G, 132 gives E and 656 gives X, each the only code with its letter in this table.
    // 204, the duplicate, counts as P together with the batch codes 103 to 105, not as a
    // rejection. 217, 999 and 0 give D; 0 matters because toInt() returns it for an empty
    // situacao, so a reply without a status also ends up as D.
    const std::pair<int, const char*> casos[] = {
        {1, "A"},   {100, "A"}, {3, "C"},   {101, "C"}, {135, "C"}, {151, "C"}, {103, "P"}, {104, "P"}, {105, "P"},
        {204, "P"}, {501, "P"}, {110, "G"}, {132, "E"}, {656, "X"}, {999, "D"}, {217, "D"}, {0, "D"},
    };
    for (const auto& [cStat, letra] : casos)
        EXPECT_EQ(retornaSituacaoPorCStat(cStat), QLatin1String(letra)) << cStat;
}

TEST(LeituraRetorno, DateTextsAndTagExtraction)
{
    // The offset is dropped and not applied: 14:07:09-03:00 stays 14:07:09 whatever the machine's
    // zone. A date without a time gives a date alone, with no midnight added, and an empty text
    // stays empty instead of becoming an invalid date.
    const std::pair<const char*, const char*> datas[] = {
        {"2024-03-05T14:07:09-03:00", "05/03/2024 14:07:09"},
        {"2024-12-31T23:59:59", "31/12/2024 23:59:59"},
        {"2024-03-05", "05/03/2024"},
        {"", ""},
    };
    for (const auto& [texto, esperado] : datas)
        EXPECT_EQ(converterDataXML(QString::fromLatin1(texto)), QString::fromLatin1(esperado)) << texto;

    // The opposite direction, from a QDateTime to the text an event carries. The offset is
    // appended to the clock time as it stands, without converting it, so the caller must pass a
    // time that is already in that zone. With an empty offset the text ends at the seconds.
    const QDateTime momento(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(formatarDataHoraEvento(QStringLiteral("-03:00"), momento), QStringLiteral("2024-03-05T14:07:09-03:00"));
    EXPECT_EQ(formatarDataHoraEvento(QString(), momento), QStringLiteral("2024-03-05T14:07:09"));

    const QString xml = QStringLiteral("<ret><cStat>135</cStat><nProt>235</nProt></ret>");
    // The opening mark is passed without its closing bracket, and the result still begins after
    // that bracket: "<cStat" gives 135 and not ">135".
    EXPECT_EQ(extrairValorTag(xml, QStringLiteral("<cStat"), QStringLiteral("</cStat>")), QStringLiteral("135"));
    EXPECT_EQ(extrairValorTag(xml, QStringLiteral("<nProt"), QStringLiteral("</nProt>")), QStringLiteral("235"));
    EXPECT_EQ(extrairValorTag(xml, QStringLiteral("<chNFe"), QStringLiteral("</chNFe>")), QString());
    // The opening tag exists but the closing one does not. The result is empty, not the rest of
    // the text.
    EXPECT_EQ(extrairValorTag(xml, QStringLiteral("<cStat"), QStringLiteral("</falta>")), QString());
}

// The kit's own replies read as the managers read them.
using RetornosDoKit = KitFixture;

// Runs the life of a manifest against the simulator: sent, refused a cancellation, closed, then
// queried. The NF-e part follows with a batch, its receipt and a voided range of numbers.
TEST_F(RetornosDoKit, SimulatorRepliesReadIntoTheRecords)
{
    auto componente = mdfe();
    const TRetornoManager envio = lerRetornoEnvio(enviarMDFe(*componente, amostra::kChaveMDFe));
    EXPECT_EQ(retornaSituacaoPorCStat(envio.situacao.toInt()), QStringLiteral("A"));
    EXPECT_EQ(envio.chaveAcesso, amostra::kChaveMDFe);
    EXPECT_EQ(envio.protocolo, QStringLiteral("135240000000001"));
    EXPECT_EQ(envio.dataAutorizacao, QStringLiteral("05/03/2024 14:07:09"));

    // The protocol number given here is not the one the send returned, so the cancellation is
    // refused with 222. The manifest remains authorized, which the closing below depends on.
    const TRetornoManager recusa = lerRetornoEvento(componente->CancelarMDFe(
        amostra::kChaveMDFe, QStringLiteral("135249999999999"), QStringLiteral("Justificativa suficiente"),
        QStringLiteral("2024-03-05T14:08:00-03:00"), QStringLiteral("1"), QStringLiteral("-03:00")));
    EXPECT_EQ(recusa.situacao, QStringLiteral("222"));
    // Uses the protocol as the reader extracted it from the send, so a wrongly read number would
    // make the closing fail. The reply is not looked at here; the query that follows shows whether
    // the closing took effect.
    componente->EncerrarMDFe(amostra::kChaveMDFe, envio.protocolo, QStringLiteral("2024-03-05T14:08:00-03:00"),
                             QStringLiteral("1"), QStringLiteral("2024-03-05"), QStringLiteral("41"),
                             QStringLiteral("4118204"), QStringLiteral("-03:00"), QString());
    const TRetornoManager consulta = lerRetornoConsultaDocumento(componente->ConsultarMDFe(amostra::kChaveMDFe));
    EXPECT_EQ(retornaSituacaoPorCStat(consulta.situacao.toInt()), QStringLiteral("E"));
    EXPECT_EQ(consulta.protocolo, QStringLiteral("135240000000001"));
    EXPECT_EQ(consulta.protocoloEncerramento, QStringLiteral("235240000000002"));
    // The closing was sent with 14:08:00 but reads back as 14:07:09: the field holds the time at
    // which the authority registered the event, not the time the sender stated.
    EXPECT_EQ(consulta.dataEncerramento, QStringLiteral("05/03/2024 14:07:09"));
    EXPECT_EQ(lerRetornoStatusServico(componente->StatusServico()).descricaoRetorno, QStringLiteral("Servico em Operacao"));

    auto notas = nfe();
    // The text is converted to XML, signed and then sent, each call taking the result of the one
    // before. The answer is 103, batch received, so the note's own result has to be fetched with
    // the receipt number.
    const TRetornoManager lote = lerRetornoEnvio(notas->EnviarNF(
        QStringLiteral("1"),
        notas->AssinarNota(notas->ConverterLoteParaXml(amostra::tx2NFe(amostra::kChaveNFe), QStringLiteral("lkTXTDataSet"),
                                                       QStringLiteral("pl_009"), false)),
        false));
    EXPECT_EQ(lote.situacao, QStringLiteral("103"));
    const TRetornoRecibo recibo = lerRetornoConsultaRecibo(notas->ConsultarRecibo(lote.recibo), 1);
    EXPECT_EQ(recibo.cStat, QStringLiteral("104"));
    // One note was sent and one was asked for, so index 0 exists even if the reply had no
    // protocol; the key comparison then fails on an empty text.
    EXPECT_EQ(recibo.protNFe.at(0).chaveAcesso, amostra::kChaveNFe);
    EXPECT_EQ(retornaSituacaoPorCStat(recibo.protNFe.at(0).situacao.toInt()), QStringLiteral("A"));
    const TRetornoManager inutilizacao = lerRetornoInutilizacao(notas->InutilizarNF(
        QString(), QStringLiteral("24"), QStringLiteral("12345678000190"), QStringLiteral("55"), QStringLiteral("1"),
        QStringLiteral("900"), QStringLiteral("901"), QStringLiteral("Numeracao pulada por falha")));
    // For this service the status is in codigoRetorno; situacao would be empty.
    EXPECT_EQ(inutilizacao.codigoRetorno, QStringLiteral("102"));
    EXPECT_FALSE(inutilizacao.protocolo.isEmpty());
}
