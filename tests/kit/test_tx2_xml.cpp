#include "kit_fixture.h"

#include "platform/kit/identificacao.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/layout_xml.h"
#include "platform/kit/tx2_texto.h"

#include <QDomDocument>

namespace {

QString texto(const QDomDocument& documento, const QString& caminho)
{
    QDomElement atual = documento.documentElement();
    for (const QString& parte : caminho.split(QLatin1Char('/')))
        atual = atual.firstChildElement(parte);
    return atual.isNull() ? QStringLiteral("<ausente>") : atual.text();
}

QDomDocument ler(const QString& xml)
{
    QDomDocument documento;
    EXPECT_TRUE(documento.setContent(xml)) << qPrintable(xml.left(300));
    return documento;
}

} // namespace

TEST(Tx2, GroupsNestCloseByNameInAnyCaseAndKeepEmptyValues)
{
    const kit::DocumentoTx2 documento = kit::lerTx2(QStringLiteral(
        "Formato=tx2\r\n  incluirenviMDFe \nidLote=7\nCUF_5=35\nxObs_80=\nsalvarENVIMDFE\n\n"
        "INCLUIRINFCIOT\nCIOT_rodo_3=1=2\nSALVARinfciot\r\nignorarmodo=true\n"));
    ASSERT_EQ(documento.grupos.size(), 2);
    EXPECT_EQ(documento.valor(QStringLiteral("formato")), QStringLiteral("tx2"));
    EXPECT_EQ(documento.valor(QStringLiteral("IGNORARMODO")), QStringLiteral("true"));
    const kit::GrupoTx2& principal = documento.grupos.at(0);
    EXPECT_EQ(principal.nome, QStringLiteral("enviMDFe"));
    EXPECT_EQ(principal.valor(QStringLiteral("cuf_5")), QStringLiteral("35"));
    EXPECT_TRUE(principal.tem(QStringLiteral("xObs_80")));
    EXPECT_EQ(principal.valor(QStringLiteral("xObs_80")), QString());
    // The value is split at the first "=".
    EXPECT_EQ(documento.grupos.at(1).valor(QStringLiteral("CIOT_rodo_3")), QStringLiteral("1=2"));
}

TEST(Tx2, UnbalancedOrMismatchedGroupsRaiseNamingTheLine)
{
    const struct
    {
        const char* texto;
        const char* mensagem;
    } casos[] = {
        {"incluirenviMDFe\ncUF_5=35\n", "grupo 'enviMDFe' não fechado (linha 1)"},
        {"incluirseg\nINCLUIRNAVER\nsalvarseg\n", "'salvarseg' fecha o grupo 'NAVER' aberto na linha 2"},
        {"salvarRodo\n", "'salvarRodo' sem grupo aberto"},
        {"incluirRodo\nlinha sem sinal\nsalvarRodo\n", "linha sem '='"},
        {"INCLUIRPARTE=DI\nSALVARDI\n", "fecha o grupo 'DI'"},
    };
    for (const auto& caso : casos) {
        try {
            kit::lerTx2(QString::fromUtf8(caso.texto));
            ADD_FAILURE() << caso.texto;
        } catch (const kit::ErroKit& erro) {
            EXPECT_TRUE(erro.message().startsWith(QStringLiteral("TX2 inválido: "))) << qPrintable(erro.message());
            EXPECT_TRUE(erro.message().contains(QString::fromUtf8(caso.mensagem))) << qPrintable(erro.message());
        }
    }
}

TEST(Tx2, ElementNamesFollowTheLayoutWhateverTheKeysCase)
{
    const struct
    {
        const char* chave;
        const char* nome;
        int numero;
        const char* codigo;
    } casos[] = {
        {"cUF_5", "cUF", 5, ""},           {"CUF_5", "cUF", 5, ""},
        {"XNOME_RODO_13", "xNome", 13, ""}, {"xnome_185", "xNome", 185, ""},
        {"CNPJ_C02", "CNPJ", -1, "C02"},   {"indIEDest_E16a", "indIEDest", -1, "E16A"},
        {"idLote", "idLote", -1, ""},      {"vPag_YA03", "vPag", -1, "YA03"},
    };
    for (const auto& caso : casos) {
        const QString chave = QString::fromLatin1(caso.chave);
        EXPECT_EQ(kit::nomeElemento(chave), QString::fromLatin1(caso.nome)) << caso.chave;
        EXPECT_EQ(kit::numeroCampo(chave), caso.numero) << caso.chave;
        EXPECT_EQ(kit::codigoCampo(chave), QString::fromLatin1(caso.codigo)) << caso.chave;
    }
}

TEST(Tx2, AccessKeyCheckDigitsOfKnownKeys)
{
    for (const QString& chave : {QStringLiteral("35120859597245000190550000000095831710040056"), amostra::kChaveMDFe,
                                 amostra::kChaveCTe, amostra::kChaveNFe,
                                 QStringLiteral("35240312345678000195580010000001232000001235"),
                                 QStringLiteral("35240312345678000195550010000004574000004579")})
        EXPECT_EQ(kit::digitoChave(chave.left(43)), chave.right(1).toInt()) << qPrintable(chave);
}

TEST(LayoutXml, ManifestFieldsLandInTheLayoutGroupsAsCompactXml)
{
    QString tx2 = amostra::tx2MDFe(amostra::kChaveMDFe);
    const QString xml = kit::converterMDFe(kit::lerTx2(tx2.replace(QStringLiteral("cUF_5"), QStringLiteral("CUF_5"))));
    EXPECT_FALSE(xml.contains(QLatin1Char('\n')));
    EXPECT_FALSE(xml.contains(QStringLiteral("> <")));
    EXPECT_FALSE(xml.contains(QStringLiteral("idLote")));
    const QDomDocument documento = ler(xml);
    const QDomElement raiz = documento.documentElement();
    EXPECT_EQ(raiz.tagName(), QStringLiteral("MDFe"));
    EXPECT_EQ(raiz.attribute(QStringLiteral("xmlns")), kit::kNamespaceMDFe);
    const QDomElement info = raiz.firstChildElement(QStringLiteral("infMDFe"));
    EXPECT_EQ(info.attribute(QStringLiteral("Id")), QStringLiteral("MDFe") + amostra::kChaveMDFe);
    EXPECT_EQ(info.attribute(QStringLiteral("versao")), QStringLiteral("3.00"));

    const struct
    {
        const char* caminho;
        const char* valor;
    } campos[] = {
        {"infMDFe/ide/cUF", "35"},
        {"infMDFe/ide/nMDF", "123"},
        {"infMDFe/ide/infMunCarrega/xMunCarrega", "Santos"},
        {"infMDFe/ide/infPercurso/UFPer", "SP"},
        {"infMDFe/emit/CNPJ", "12345678000195"},
        {"infMDFe/emit/enderEmit/xMun", "Santos"},
        {"infMDFe/infModal/rodo/infANTT/RNTRC", "12345678"},
        {"infMDFe/infModal/rodo/veicTracao/placa", "ABC1D23"},
        {"infMDFe/infModal/rodo/veicTracao/condutor/xNome", "João da Silva"},
        {"infMDFe/infModal/rodo/veicReboque/placa", "DEF2G34"},
        {"infMDFe/infDoc/infMunDescarga/xMunDescarga", "Paranaguá"},
        {"infMDFe/infDoc/infMunDescarga/infCTe/chCTe", "35240312345678000195570010000007891400007896"},
        {"infMDFe/tot/qCarga", "6200.0001"},
        {"infMDFe/infAdic/infCpl", "Carga de soja em graos"},
    };
    for (const auto& campo : campos)
        EXPECT_EQ(texto(documento, QString::fromLatin1(campo.caminho)), QString::fromUtf8(campo.valor)) << campo.caminho;
    EXPECT_EQ(info.firstChildElement(QStringLiteral("infModal")).attribute(QStringLiteral("versaoModal")),
              QStringLiteral("3.00"));

    // The layout's order of the groups, whatever the order of the TX2 groups.
    QStringList ordem;
    for (QDomElement filho = info.firstChildElement(); !filho.isNull(); filho = filho.nextSiblingElement())
        ordem.append(filho.tagName());
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("ide"), QStringLiteral("emit"), QStringLiteral("infModal"),
                                  QStringLiteral("infDoc"), QStringLiteral("tot"), QStringLiteral("infAdic")}));
}

TEST(LayoutXml, ManifestTx2MustHoldExactlyOneMainGroupAndAKey)
{
    EXPECT_THROW(kit::converterMDFe(kit::lerTx2(QStringLiteral("incluirRodo\nplaca_rodo_6=X\nsalvarRodo\n"))),
                 kit::ErroKit);
    EXPECT_THROW(kit::converterMDFe(kit::lerTx2(QStringLiteral("incluirenviMDFe\ncUF_5=35\nsalvarenviMDFe\n"))),
                 kit::ErroKit);
}

TEST(LayoutXml, NoteBatchPlacesItemsPartsAndTotalsByFieldCode)
{
    const QString segunda = amostra::chave(55, 457);
    const QString xml = kit::converterLoteNFe(
        kit::lerTx2(amostra::tx2NFe(amostra::kChaveNFe) + amostra::tx2NFe(segunda) + QStringLiteral("ignorarmodo=true")),
        QStringLiteral("9"));
    const QDomDocument documento = ler(xml);
    EXPECT_EQ(texto(documento, QStringLiteral("idLote")), QStringLiteral("9"));
    const QDomNodeList notas = documento.elementsByTagName(QStringLiteral("NFe"));
    ASSERT_EQ(notas.size(), 2);
    const QDomElement info = notas.at(1).toElement().firstChildElement(QStringLiteral("infNFe"));
    EXPECT_EQ(info.attribute(QStringLiteral("Id")), QStringLiteral("NFe") + segunda);
    const QDomElement det = info.firstChildElement(QStringLiteral("det"));
    EXPECT_EQ(det.attribute(QStringLiteral("nItem")), QStringLiteral("1"));
    EXPECT_EQ(det.firstChildElement(QStringLiteral("prod")).firstChildElement(QStringLiteral("xProd")).text(),
              QStringLiteral("SOJA EM GRAOS"));
    EXPECT_EQ(det.firstChildElement(QStringLiteral("imposto"))
                  .firstChildElement(QStringLiteral("ICMS"))
                  .firstChildElement(QStringLiteral("ICMS00"))
                  .firstChildElement(QStringLiteral("vICMS"))
                  .text(),
              QStringLiteral("300.00"));
    const auto campo = [&info](const char* grupo, const char* nome) {
        QDomElement e = info;
        for (const QString& parte : QString::fromLatin1(grupo).split(QLatin1Char('/')))
            e = e.firstChildElement(parte);
        return e.firstChildElement(QString::fromLatin1(nome)).text();
    };
    EXPECT_EQ(campo("ide", "nNF"), QStringLiteral("457"));
    EXPECT_EQ(campo("emit/enderEmit", "xMun"), QStringLiteral("Santos"));
    EXPECT_EQ(campo("dest", "indIEDest"), QStringLiteral("1"));
    EXPECT_EQ(campo("total/ICMSTot", "vNF"), QStringLiteral("2500.00"));
    EXPECT_EQ(campo("pag/detPag", "tPag"), QStringLiteral("01"));
    EXPECT_EQ(campo("infAdic", "infCpl"), QStringLiteral("Pedido 123"));
    // The kit's own lines (e-mail, mode) stay out of the XML.
    EXPECT_FALSE(xml.contains(QStringLiteral("EmailDestinatario")));
    EXPECT_FALSE(xml.contains(QStringLiteral("ignorarmodo")));
}

// A field the note writes twice (the coupon's header and totals both carry the relieved ICMS) is
// one element holding the last value, still in its place in the totals.
TEST(LayoutXml, AFieldWrittenTwiceInANoteKeepsItsLastValue)
{
    QString tx2 = amostra::tx2NFe(amostra::kChaveNFe);
    tx2.replace(QStringLiteral("vBC_W03="), QStringLiteral("VICMSDESON_W04A=9.99\r\nvBC_W03="));
    tx2.replace(QStringLiteral("vICMSDeson_W04a=0.00"), QStringLiteral("vICMSDeson_W04a=1.50"));
    const QDomDocument documento = ler(kit::converterLoteNFe(kit::lerTx2(tx2), QStringLiteral("1")));
    const QDomNodeList desonerado = documento.elementsByTagName(QStringLiteral("vICMSDeson"));
    ASSERT_EQ(desonerado.size(), 1);
    EXPECT_EQ(desonerado.at(0).toElement().text(), QStringLiteral("1.50"));
    EXPECT_EQ(desonerado.at(0).previousSiblingElement().tagName(), QStringLiteral("vICMS"));
}

TEST(LayoutXml, NoteBatchRefusesGroupsOutsideANoteAndMoreThanFiftyNotes)
{
    EXPECT_THROW(kit::converterLoteNFe(kit::lerTx2(QStringLiteral("INCLUIRITEM\nSALVARITEM\n")), QStringLiteral("1")),
                 kit::ErroKit);
    QString lote;
    for (int i = 1; i <= 51; ++i)
        lote += amostra::tx2NFe(amostra::chave(55, i));
    EXPECT_THROW(kit::converterLoteNFe(kit::lerTx2(lote), QStringLiteral("1")), kit::ErroKit);
}

TEST(LayoutXml, ConsignmentNoteGroupsFollowTheLayout)
{
    const QDomDocument documento = ler(kit::converterCTe(kit::lerTx2(amostra::tx2CTe(amostra::kChaveCTe))));
    const struct
    {
        const char* caminho;
        const char* valor;
    } campos[] = {
        {"infCte/ide/nCT", "789"},
        {"infCte/ide/toma3/toma", "0"},
        {"infCte/emit/CNPJ", "12345678000195"},
        {"infCte/emit/enderEmit/UF", "SP"},
        {"infCte/rem/enderReme/xMun", "Curitiba"},
        {"infCte/dest/xNome", "Terminal Portuário S.A."},
        {"infCte/vPrest/vTPrest", "1500.00"},
        {"infCte/vPrest/Comp/xNome", "FRETE PESO"},
        {"infCte/imp/ICMS/ICMS00/CST", "00"},
        {"infCte/infCTeNorm/infCarga/infQ/qCarga", "6200.0000"},
        {"infCte/infCTeNorm/infDoc/infNFe/chave", "35240312345678000195550010000004561000004569"},
        {"infCte/infCTeNorm/infModal/rodo/RNTRC", "12345678"},
    };
    for (const auto& campo : campos)
        EXPECT_EQ(texto(documento, QString::fromLatin1(campo.caminho)), QString::fromUtf8(campo.valor)) << campo.caminho;
}

TEST(LayoutXml, KeysInUpperCaseAsTheDatabaseReportsThemGiveTheSameXml)
{
    const auto maiusculas = [](const QString& tx2) {
        QStringList linhas;
        for (const QString& linha : tx2.split(QStringLiteral("\r\n"))) {
            const qsizetype igual = linha.indexOf(QLatin1Char('='));
            linhas.append(igual > 0 ? linha.left(igual).toUpper() + linha.mid(igual) : linha);
        }
        return kit::lerTx2(linhas.join(QStringLiteral("\r\n")));
    };
    const QString mdfe = amostra::tx2MDFe(amostra::kChaveMDFe);
    EXPECT_EQ(kit::converterMDFe(maiusculas(mdfe)), kit::converterMDFe(kit::lerTx2(mdfe)));
    const QString cte = amostra::tx2CTe(amostra::kChaveCTe);
    EXPECT_EQ(kit::converterCTe(maiusculas(cte)), kit::converterCTe(kit::lerTx2(cte)));
    const QString nfe = amostra::tx2NFe(amostra::kChaveNFe);
    EXPECT_EQ(kit::converterLoteNFe(maiusculas(nfe), QStringLiteral("1")),
              kit::converterLoteNFe(kit::lerTx2(nfe), QStringLiteral("1")));
}
