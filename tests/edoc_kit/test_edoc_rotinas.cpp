// The kit-mode manager's routines without widgets: reply interpretation, issue modes, reply checks
// and the result lines of the log.
#include "edoc_core/cores_log.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/forma_emissao.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/log_retorno.h"
#include "platform/core/error.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

// A key of model `modelo`, series 001, number 123 and issue-mode digit `tpEmis`.
QString chave(const char* modelo, char tpEmis)
{
    // Adds up to the 44 digits of an access key: 6 + 14 + 2 (model) + 3 (series) + 9 (number) + 1
    // (issue mode) + 9. The last digit is a constant, not a computed check digit, so these keys
    // suit only code that cuts the key by position.
    return QStringLiteral("352403") + QStringLiteral("12345678000190") + QLatin1String(modelo) +
           QStringLiteral("001000000123") + QLatin1Char(tpEmis) + QStringLiteral("123456789");
}

// Builds the raw reply, in which `situacao` still holds the numeric cStat and `descricaoSituacao`
// the xMotivo. The routines under test return the same record type with a letter and its
// description in those two fields, so input and output must not be confused.
TRetornoManager resposta(const QString& cStat, const QString& xMotivo, const QString& chaveAcesso)
{
    TRetornoManager r;
    r.situacao = cStat;
    r.descricaoSituacao = xMotivo;
    r.chaveAcesso = chaveAcesso;
    r.protocolo = QStringLiteral("135240000000001");
    r.dataAutorizacao = QStringLiteral("05/03/2024 14:07:09");
    // Two separate lines, so that the expected `xmlDestinatario` shows they are joined with a line
    // feed.
    r.XML = QStringList{QStringLiteral("<retorno>"), QStringLiteral("</retorno>")};
    return r;
}

// Stands in for the database lookup and echoes the letter it was given, so "descrição A" proves
// both that the description was asked for and with which letter.
const DescricaoSituacao kDescricao = [](const QString& letra) { return QStringLiteral("descrição ") + letra; };

// Turns a raised exception into its message, and a normal return into an empty string. Only types
// derived from std::exception are caught; anything else leaves the helper and fails the test.
QString mensagemDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        return platform::messageOf(e);
    }
    return {};
}

// One row of the table: the fields up to `tpEmis` are the input, the others the expected result.
// Texts without a value are "" and never null, because the test reads their first character.
struct CasoInterpretacao
{
    const char* nome;
    const char* modo;
    const char* cStat;
    const char* xMotivo;
    const char* modelo;
    char tpEmis;
    const char* situacao;
    const char* codigo;
    const char* retorno; // empty: the reply's xMotivo
    // When not empty, the contingency was accepted, and the test then also expects the fixed
    // description "Processamento" instead of the one looked up for the letter.
    const char* formaEmissao;
    // Expected separately from the letter: a reply can be refused as an EPEC issue ("D") and still
    // belong to an EPEC note.
    bool epec;
};

// Rows come in near pairs that differ in one input. The FS-DA rows share cStat 999, but only the
// text naming the contingency and 999 gives "P"; "Nota registrada" gives "D". Likewise "Evento
// EPEC 124" lacks the word for sent or received and stays "D". The CT-e row has both the digit 4
// and the word EPEC, yet model 57 keeps the flag off.
const CasoInterpretacao kCasos[] = {
    {"normal autorizada", "Normal", "100", "Autorizado o uso da NF-e", "55", '1', "A", "100", "", "", false},
    {"normal não muda a letra", "Normal", "100", "REGISTRADA 999", "55", '1', "A", "100", "", "", false},
    {"FS-DA confirmada", "FS-DA", "999", "Contingencia FS-DA registrada (999)", "55", '5', "P", "999",
     "NFe emitida em Contingência FS-DA", "FS-DA", false},
    {"FS-DA sem 999", "FS-DA", "999", "Nota registrada", "55", '5', "D", "999", "", "", false},
    {"MDF-e em contingência", "CONTINGENCIA", "999", "MDF-e REGISTRADO: contingencia registrada", "58", '2', "P",
     "999", "MDFe emitido em Contingência", "CONTINGENCIA", false},
    {"DPEC recebido", "DPEC", "124", "DPEC recebido pelo sistema (124)", "55", '4', "P", "124",
     "NFe emitida em Contingência DPEC", "DPEC", true},
    {"EPEC enviado", "EPEC", "124", "Evento EPEC 124 enviado", "55", '4', "P", "124",
     "NFe emitida em Contingência EPEC", "EPEC", true},
    {"EPEC recebido", "EPEC", "124", "EPEC recebido: 124", "55", '4', "P", "124", "NFe emitida em Contingência EPEC",
     "EPEC", true},
    {"EPEC só com 124", "EPEC", "124", "Evento EPEC 124", "55", '4', "D", "124", "", "", true},
    {"modo vazio", "", "110", "Uso Denegado", "55", '1', "G", "110", "", "", false},
    {"CT-e nunca é EPEC", "Normal", "100", "Autorizado com evento EPEC registrado", "57", '4', "A", "100", "", "",
     false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; without it a failure would dump the raw bytes of the row.
void PrintTo(const CasoInterpretacao& caso, std::ostream* os)
{
    *os << caso.nome;
}

// Carries the table row only; there is no shared state, and these cases open no database because
// they pass kDescricao.
class InterpretacaoTest : public ::testing::TestWithParam<CasoInterpretacao>
{
};

} // namespace

TEST_P(InterpretacaoTest, CadaModoDeContingencia)
{
    const CasoInterpretacao& caso = GetParam();
    // The key has to be built from the row, since its model and issue-mode digit take part in the
    // EPEC decision as well as the reply's text.
    const QString chaveAcesso = chave(caso.modelo, caso.tpEmis);
    TRetornoManager resultado;
    interpretarRetornoManager(77, resposta(QString::fromLatin1(caso.cStat), QString::fromUtf8(caso.xMotivo), chaveAcesso),
                              resultado, QString::fromUtf8(caso.modo), kDescricao);
    EXPECT_EQ(resultado.situacao, QLatin1String(caso.situacao));
    EXPECT_EQ(resultado.codigoRetorno, QLatin1String(caso.codigo));
    // An empty `retorno` means the server's text must come through unchanged.
    const QString esperado = *caso.retorno ? QString::fromUtf8(caso.retorno) : QString::fromUtf8(caso.xMotivo);
    EXPECT_EQ(resultado.descricaoRetorno, esperado);
    EXPECT_EQ(resultado.descricaoFormaEmissao, QString::fromUtf8(caso.formaEmissao));
    EXPECT_EQ(resultado.EPEC, caso.epec);
    // An accepted contingency bypasses kDescricao: the row "DPEC recebido" expects
    // "Processamento", whereas "FS-DA sem 999" expects "descrição D".
    EXPECT_EQ(resultado.descricaoSituacao, *caso.formaEmissao
                                               ? QStringLiteral("Processamento")
                                               : QStringLiteral("descrição ") + QLatin1String(caso.situacao));
    EXPECT_EQ(resultado.id_documento, 77);
    EXPECT_EQ(resultado.chaveAcesso, chaveAcesso);
    EXPECT_EQ(resultado.protocolo, QStringLiteral("135240000000001"));
}

INSTANTIATE_TEST_SUITE_P(Modos, InterpretacaoTest, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoInterpretacao>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, and names must be unique, hence the index at the end. "FS-DA
                             // sem 999" becomes "FS_DA_sem_999_3"; an accented letter takes two
                             // bytes in UTF-8 and so gives two underscores.
                             std::string nome;
                             // The cast matters because std::isalnum is undefined for negative
                             // values, which the bytes of accented letters have where char is
                             // signed.
                             for (const char* c = info.param.nome; *c; ++c)
                                 nome += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return nome + "_" + std::to_string(info.index);
                         });

TEST(Interpretacao, PartesDaChaveEDescricaoDaLetra)
{
    // The same record receives all three replies below, so a value left over from an earlier call
    // would show.
    TRetornoManager completo;
    completarRetornoManager(resposta(QStringLiteral("100"), QStringLiteral("Autorizado"), chave("55", '1')), completo,
                            9, kDescricao);
    // Counting from 0, the key holds the model at 20, the series at 22, the number at 25, the
    // issue mode at 34 and the check digit at 43. Leading zeros are kept, as the parts are text.
    EXPECT_EQ(completo.modeloDocumento, QStringLiteral("55"));
    EXPECT_EQ(completo.serie_documento, QStringLiteral("001"));
    EXPECT_EQ(completo.numero_documento, QStringLiteral("000000123"));
    EXPECT_EQ(completo.formaEmissao, QStringLiteral("1"));
    EXPECT_EQ(completo.digitoChaveAcesso, QStringLiteral("9"));
    EXPECT_EQ(completo.situacao, QStringLiteral("A"));
    EXPECT_EQ(completo.descricaoSituacao, QStringLiteral("descrição A"));
    EXPECT_EQ(completo.codigoRetorno, QStringLiteral("100"));
    EXPECT_EQ(completo.xmlDestinatario, QStringLiteral("<retorno>\n</retorno>"));

    // The key's issue-mode digit 4 marks an EPEC note, and so does the word between blanks.
    completarRetornoManager(resposta(QStringLiteral("100"), QStringLiteral("x EPEC y"), chave("55", '1')), completo,
                            9, kDescricao);
    // The key's digit is 1 here, so only the word in the text can have set the flag.
    EXPECT_TRUE(completo.EPEC);
    // Without blanks around it the word does not count, and the flag left true by the previous
    // call has to be cleared.
    completarRetornoManager(resposta(QStringLiteral("100"), QStringLiteral("xEPECy"), chave("55", '1')), completo, 9,
                            kDescricao);
    EXPECT_FALSE(completo.EPEC);
}

// For cStat 468 the advice is appended to the server's own reason after a line feed, even in
// "Normal" mode. The whole text is compared character for character.
TEST(Interpretacao, Epec468PedeParaAguardar)
{
    TRetornoManager resultado;
    interpretarRetornoManager(1, resposta(QStringLiteral("468"), QStringLiteral("Rejeicao: EPEC"), chave("55", '4')),
                              resultado, QStringLiteral("Normal"), kDescricao);
    EXPECT_EQ(resultado.descricaoRetorno,
              QStringLiteral("Rejeicao: EPEC\nPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz "
                             "Nacional e Realize a Trasmissão da NFe Novamente."));
}

TEST(Interpretacao, CStatNaoNumericoFalhaComOPrefixo)
{
    TRetornoManager resultado;
    // A cStat that is not a number raises an error whose message opens with a fixed warning; the
    // cause follows, so only the start is compared.
    const QString completar = mensagemDe([&] {
        completarRetornoManager(resposta(QStringLiteral("abc"), QStringLiteral("?"), chave("55", '1')), resultado, 3,
                                kDescricao);
    });
    EXPECT_TRUE(completar.startsWith(
        QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \n")))
        << completar.toStdString();
    EXPECT_EQ(resultado.chaveAcesso, chave("55", '1')); // filled as far as it got

    // An empty cStat fails in the same way as "abc".
    const QString interpretar = mensagemDe([&] {
        interpretarRetornoManager(3, resposta(QString(), QStringLiteral("?"), chave("55", '1')), resultado,
                                  QStringLiteral("Normal"), kDescricao);
    });
    EXPECT_TRUE(interpretar.startsWith(
        QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \n")));
    // The outer routine wraps the message of the inner one: its own prefix says "esta NFe", and
    // the text "este documento" of completarRetornoManager must survive inside it.
    EXPECT_TRUE(interpretar.contains(QStringLiteral("este documento")));
    EXPECT_EQ(resultado.numero_documento, QStringLiteral("000000123"));
}

TEST(Interpretacao, DescricaoDaLetraVemDoBanco)
{
    // Must exist before the lookups, which are not handed a connection and read the descriptions
    // from the database.
    TestDatabase database;
    EXPECT_EQ(descricaoSituacaoNFe(QStringLiteral("P")), QStringLiteral("Processamento"));
    // An unknown letter gives an empty description, not an error.
    EXPECT_EQ(descricaoSituacaoNFe(QStringLiteral("Z")), QString());
    TRetornoManager resultado;
    // Leaves out the last argument, so the default description lookup is used in place of
    // kDescricao.
    interpretarRetornoManager(1, resposta(QStringLiteral("101"), QStringLiteral("Cancelamento homologado"),
                                          chave("55", '1')),
                              resultado, QStringLiteral("Normal"));
    EXPECT_EQ(resultado.situacao, QStringLiteral("C"));
    EXPECT_EQ(resultado.descricaoSituacao, QStringLiteral("Cancelada"));
}

TEST(FormaEmissao, PelaEntradaDaLista)
{
    // `indice` and `texto` are the selected entry of a list; `codigo` and `descricao` are the
    // issue mode expected for it.
    struct Caso
    {
        int indice;
        const char* texto;
        short codigo;
        const char* descricao;
    };
    // The design list "Normal", "FS-DA", "SCAN", "EPEC", the NF-e lists with a contingency service
    // in second place, and the CT-e list's FS-DA entry marked unavailable.
    const Caso casos[] = {
        {0, "Normal", 1, "Normal"}, {1, "FS-DA", 5, "FS-DA"},   {2, "SCAN", 1, "Normal"},
        {3, "EPEC", 4, "EPEC"},     {1, "SVC-AN", 6, "SVC-AN"}, {1, "SVC-RS", 7, "SVC-RS"},
        {1, "EPEC", 4, "EPEC"},     {1, "FS-DA (Desabilitado)", 5, "FS-DA"}, {-1, "", 1, "Normal"},
    };
    // Position 1 stands for four different entries in the table, so the text has to decide between
    // codes 4, 5, 6 and 7. "SCAN" and an empty selection (-1) fall back to code 1, and the suffix
    // "(Desabilitado)" is dropped from the description.
    for (const Caso& c : casos) {
        const TFormaEmissao forma = formaEmissaoNFe(c.indice, QString::fromUtf8(c.texto));
        EXPECT_EQ(forma.codigo, c.codigo) << c.texto;
        EXPECT_EQ(forma.descricao, QString::fromUtf8(c.descricao)) << c.texto;
    }
    // The MDF-e takes the position alone, without a text to tell entries apart.
    EXPECT_EQ(formaEmissaoMDFe(1).codigo, 2);
    EXPECT_EQ(formaEmissaoMDFe(1).descricao, QStringLiteral("CONTINGENCIA"));
    EXPECT_EQ(formaEmissaoMDFe(0).descricao, QStringLiteral("NORMAL"));
}

// The comparison ignores case. FS-DA is normal mode for the kit, although formaEmissaoNFe gives it
// code 5, and a text without a matching mode yields an empty result that the caller must test
// before use.
TEST(FormaEmissao, ModosDoKitPorTexto)
{
    EXPECT_EQ(modoNFePorTexto(QStringLiteral("epec")), kit::ModoNFe::moEPEC);
    EXPECT_EQ(modoNFePorTexto(QStringLiteral("SVC-AN")), kit::ModoNFe::moSVCAN);
    EXPECT_EQ(modoNFePorTexto(QStringLiteral("Svc-Rs")), kit::ModoNFe::moSVCRS);
    EXPECT_EQ(modoNFePorTexto(QStringLiteral("FS-DA")), kit::ModoNFe::moNormal);
    EXPECT_FALSE(modoNFePorTexto(QStringLiteral("SCAN")));
    EXPECT_EQ(modoMDFePorTexto(QStringLiteral("Contingencia")), kit::ModoMDFe::moContingencia);
    EXPECT_FALSE(modoMDFePorTexto(QStringLiteral("EPEC")));
}

TEST(FormaEmissao, MotivosDeContingencia)
{
    // The split gives "a", " ", "b" and ""; pieces are trimmed and the blank ones dropped, leaving
    // two reasons.
    EXPECT_EQ(separarMotivosContingencia(QStringLiteral("a; ;b;")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(separarMotivosContingencia(QString()), QStringList());
    EXPECT_EQ(separarMotivosContingencia(QStringLiteral(" Falta de energia ;Greve")),
              (QStringList{QStringLiteral("Falta de energia"), QStringLiteral("Greve")}));
}

TEST(RespostaDoKit, Excecoes)
{
    struct Caso
    {
        const char* retorno;
        const char* delimitador;
        const char* mensagem; // null: nothing raised
    };
    // The word is recognised in any case and anywhere in the reply. With a delimiter present, the
    // second and third pieces are joined by a blank: "Exception#$Erro#$texto" gives "Erro texto".
    // Without one, the whole reply is the message, preceded by a blank.
    const Caso casos[] = {
        {"EXCEPTION", "", " EXCEPTION"},
        {"EXCEPTION|ErroComunicacao|Serviço indisponível", "|", "ErroComunicacao Serviço indisponível"},
        {"falha: exception interna", "|", " falha: exception interna"},
        {"Exception#$Erro#$texto", "#$", "Erro texto"},
        {"<retEnviMDFe><cStat>100</cStat></retEnviMDFe>", "|", nullptr},
    };
    for (const Caso& c : casos) {
        const QString retorno = QString::fromUtf8(c.retorno);
        // The two functions must agree on each reply: this one only reports the exception, while
        // validaException raises it.
        EXPECT_EQ(validaExceptionSemRetornarExcecao(retorno), c.mensagem != nullptr) << c.retorno;
        const QString mensagem = mensagemDe([&] { validaException(retorno, QString::fromLatin1(c.delimitador)); });
        EXPECT_EQ(mensagem, c.mensagem ? QString::fromUtf8(c.mensagem) : QString()) << c.retorno;
    }
}

TEST(RespostaDoKit, TextosDoServidor)
{
    // Mixes both separators, "|" and ";", and ends the last value at the line break, so the
    // statistics block must not leak into it. The four digits before each service text are cut
    // off.
    const StatusServidor status = lerStatusServidor(
        QStringLiteral("AMBIENTE=Homologação|MODOATUAL=EPEC;SCAN=1234Indisponível|NORMAL=5678Em operação\r\n"
                       "[Estatística]x=1"));
    EXPECT_EQ(status.ambiente, QStringLiteral("Homologação"));
    EXPECT_EQ(status.modo, QStringLiteral("EPEC"));
    // EPEC's place in the list "Normal", "FS-DA", "SCAN", "EPEC", counted from 0.
    EXPECT_EQ(status.indiceModo, 3);
    EXPECT_EQ(status.situacaoScan, QStringLiteral("Indisponível"));
    EXPECT_EQ(status.situacaoSefaz, QStringLiteral("Em operação"));
    EXPECT_EQ(textoAposDelimitador(QStringLiteral("OK|  Modo alterado "), QStringLiteral("|")),
              QStringLiteral("Modo alterado"));
}

TEST(LogDoRetorno, CorPorSituacao)
{
    struct Caso
    {
        const char* situacao;
        const char* forma;
        const char* linha;
        QColor cor;
    };
    // The issue form matters only for the letter "P": with "EPEC" it is a success, without a form
    // a failure. "D" fails even with a form. "E" shows the code like a failure but in the progress
    // colour.
    const Caso casos[] = {
        {"A", "", "MDFe: 000000123 : Autorizado", edoc::cor::sucesso()},
        {"C", "", "MDFe: 000000123 : Autorizado", edoc::cor::sucesso()},
        {"P", "EPEC", "MDFe: 000000123 : Autorizado", edoc::cor::sucesso()},
        {"P", "", "MDFe: 000000123 : Código 539  Autorizado", edoc::cor::falha()},
        {"D", "FS-DA", "MDFe: 000000123 : Código 539  Autorizado", edoc::cor::falha()},
        {"G", "", "MDFe: 000000123 : Código 539  Autorizado", edoc::cor::falha()},
        {"E", "", "MDFe: 000000123 : Código 539  Autorizado", edoc::cor::progresso()},
    };
    for (const Caso& c : casos) {
        TRetornoManager r;
        // Takes the letter, not a cStat, because the log line is made from a reply already
        // interpreted.
        r.situacao = QString::fromLatin1(c.situacao);
        r.descricaoFormaEmissao = QString::fromLatin1(c.forma);
        r.numero_documento = QStringLiteral("000000123");
        // The blanks around the code are deliberate: the line must show exactly one blank before
        // 539 and two after it.
        r.codigoRetorno = QStringLiteral(" 539 ");
        r.descricaoRetorno = QStringLiteral("Autorizado");
        const LinhaLog linha = linhaRetornoDocumento(r, QStringLiteral("MDFe"));
        EXPECT_EQ(linha.texto, QString::fromUtf8(c.linha)) << c.situacao;
        EXPECT_EQ(linha.cor, c.cor) << c.situacao;
    }
}
