#include "edoc_core/nfe/envio_nfe.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "nfe_fixture.h"
#include "platform/kit/identificacao.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// Notes issued in EPEC contingency (their event registered by the EPEC service, their signed XML
// stored) and later sent complete to the state's normal service.
class EpecNFeTeste : public NFeFixture
{
protected:
    static QString chaveEpec(int id)
    {
        const QString base = chaveDaNota(id).left(34) + QStringLiteral("4") + chaveDaNota(id).mid(35, 8);
        return base + QString::number(kit::digitoChave(base));
    }

    // Issues the notes in EPEC through the kit and stores each one's signed XML, as the EPEC
    // issue leaves them.
    void emitirEmEpec(const QList<int>& ids)
    {
        QString lote;
        for (const int id : ids) {
            exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4, SITUACAO = 'P', CHAVE_ACESSO = :CHAVE "
                                "WHERE ID_NOTA_FISCAL = :ID"),
                 {{"CHAVE", chaveEpec(id)}, {"ID", id}});
            lote += textoTX2(tx2(id)) + QStringLiteral("\r\n");
        }
        m_nfe->setModoOperacao(kit::ModoNFe::moEPEC);
        const QString assinado = m_nfe->AssinarNota(
            m_nfe->ConverterLoteParaXml(lote, QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false));
        const QString resposta = m_nfe->EnviarNF(QStringLiteral("1"), assinado, false);
        ASSERT_TRUE(resposta.contains(QStringLiteral("<cStat>103</cStat>"))) << resposta.toStdString();
        static const QRegularExpression nota(QStringLiteral("<NFe[\\s>].*?</NFe>"),
                                             QRegularExpression::DotMatchesEverythingOption);
        for (auto it = nota.globalMatch(assinado); it.hasNext();) {
            const QString xml = it.next().captured(0);
            for (const int id : ids)
                if (xml.contains(chaveEpec(id)))
                    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :XML WHERE ID_NOTA_FISCAL = :ID"),
                         {{"XML", xml}, {"ID", id}});
        }
        m_nfe->setModoOperacao(kit::ModoNFe::moNormal);
    }

    db::Query& pendentes(const QList<int>& ids)
    {
        QStringList lista;
        for (const int id : ids)
            lista << QString::number(id);
        m_notas = std::make_unique<db::Query>();
        // Listed in the reverse order of the batch: the receipt is matched by key, not position.
        m_notas->setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, CHAVE_ACESSO, ARQUIVO_NFE FROM MERVA_NFE.NOTA_FISCAL "
                                           "WHERE ID_NOTA_FISCAL IN (%1) ORDER BY ID_NOTA_FISCAL DESC")
                                .arg(lista.join(QLatin1Char(','))));
        m_notas->open();
        return *m_notas;
    }

    EnvioNFe envio()
    {
        ConfiguracaoEnvioNFe configuracao;
        configuracao.intervaloConsulta = 0;
        configuracao.descricaoFormaEmissao = QStringLiteral("Normal");
        configuracao.opcoesTX2.rotuloAmbiente = QStringLiteral("Homologação");
        return EnvioNFe(*m_nfe, m_log, configuracao);
    }
    QString coluna(const char* nome, int id)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID").arg(QLatin1String(nome)),
                     {{"ID", id}})
            .toString();
    }

    std::unique_ptr<db::Query> m_notas;
};

TEST_F(EpecNFeTeste, TheCompleteSendAuthorisesEachNoteByItsKeyFromTheCurrentRowOn)
{
    emitirEmEpec({3501, 3502, 3503});
    db::Query& notas = pendentes({3501, 3502, 3503});
    notas.next(); // 3502 and 3501 only
    envio().enviar_nfeEpec_completo(notas);
    for (const int id : {3501, 3502}) {
        EXPECT_EQ(coluna("SITUACAO", id), QStringLiteral("A")) << id;
        EXPECT_FALSE(coluna("NUMERO_PROTOCOLO", id).isEmpty()) << id;
        EXPECT_FALSE(coluna("NUMERO_RECIBO", id).isEmpty()) << id;
        EXPECT_TRUE(coluna("ARQUIVO_NFE", id).contains(QStringLiteral("<nfeProc"))) << id;
    }
    EXPECT_EQ(coluna("SITUACAO", 3503), QStringLiteral("P"));
}

TEST_F(EpecNFeTeste, ABatchTheAuthorityRefusesChangesNoNote)
{
    emitirEmEpec({3504, 3505});
    m_sefaz.roteiro().status(standin::sefaz::Componente::NFe, QStringLiteral("PR"), QStringLiteral("normal"),
                             QStringLiteral("108"), QStringLiteral("Servico Paralisado Momentaneamente"), true);
    m_log.linhas.clear();
    envio().enviar_nfeEpec_completo(pendentes({3504, 3505}));
    EXPECT_EQ(m_log.textos(), QStringList{QStringLiteral("Processando retorno...")});
    for (const int id : {3504, 3505})
        EXPECT_EQ(coluna("SITUACAO", id), QStringLiteral("P")) << id;
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeRetAutorizacao4")).isEmpty());
}

TEST_F(EpecNFeTeste, ANoteRegisteredInEpecIsSentAgainAloneToTheNormalServiceAtOnce)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4, CHAVE_ACESSO = :CHAVE WHERE ID_NOTA_FISCAL = 3506"),
         {{"CHAVE", chaveEpec(3506)}});
    m_nfe->setModoOperacao(kit::ModoNFe::moEPEC);
    ConfiguracaoEnvioNFe configuracao;
    configuracao.intervaloConsulta = 0;
    configuracao.descricaoFormaEmissao = QStringLiteral("EPEC");
    configuracao.opcoesTX2.rotuloAmbiente = QStringLiteral("Homologação");
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, FORMA_EMISSAO, TIPO_DOCUMENTO "
                                      "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3506"));
    selecao.open();
    EnvioNFe(*m_nfe, m_log, configuracao).enviarLoteNFe(selecao);
    // The EPEC event first, at the national environment; then the note alone, at the state's service.
    EXPECT_EQ(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeRecepcaoEvento4")).value(0).autorizador, QStringLiteral("EPEC"));
    ASSERT_EQ(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeAutorizacao4")).size(), 1);
    EXPECT_EQ(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeAutorizacao4")).value(0).autorizador, QStringLiteral("SVRS"));
    EXPECT_TRUE(m_log.textos().contains(QStringLiteral("Envio NFe...")));
    EXPECT_EQ(coluna("SITUACAO", 3506), QStringLiteral("A"));
    EXPECT_TRUE(coluna("ARQUIVO_NFE", 3506).contains(QStringLiteral("<nfeProc")));
}
