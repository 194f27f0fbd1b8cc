#include "kit_fixture.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/certificado.h"
#include "platform/kit/envelope_sefaz.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/kit.h"
#include "platform/kit/mdfe_xml.h"
#include "standin/services/sefaz/atendimento_sefaz.h"
#include "standin/services/sefaz/configuracao_kit.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

namespace amostra {

QString chave(int modelo, int numero, int tpEmis)
{
    const QString base = QStringLiteral("352403") + QStringLiteral("12345678000195") + QString::number(modelo) +
                         QStringLiteral("001") + QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) +
                         QString::number(tpEmis) + QStringLiteral("%1").arg(numero + 40000000, 8, 10, QLatin1Char('0'));
    return base + QString::number(kit::digitoChave(base));
}

QString tx2MDFe(const QString& chave, const QString& extras)
{
    const QString numero = QString::number(chave.mid(25, 9).toInt());
    return QStringLiteral(
               "Formato=tx2\r\nincluirenviMDFe\r\nidLote=1\r\nversao=3.00\r\nversao_2=3.00\r\nid_3=MDFe%1\r\n"
               "cUF_5=35\r\ntpAmb_6=2\r\ntpEmit_7=1\r\nmod_8=58\r\nserie_9=1\r\nnMDF_10=%2\r\ncMDF_11=%3\r\n"
               "cDV_12=%4\r\nmodal_13=1\r\ndhEmi_14=2024-03-05T14:00:00-03:00\r\ntpEmis_15=%5\r\nprocEmi_16=0\r\n"
               "verProc_17=1.0\r\nUFIni_18=SP\r\nUFFim_19=PR\r\nCNPJ_26=12345678000195\r\nIE_27=123456789\r\n"
               "xNome_28=Transportes Teste Ltda\r\nxLgr_31=Rua das Flores\r\nnro_32=100\r\nxBairro_34=Centro\r\n"
               "cMun_35=3548500\r\nxMun_36=Santos\r\nCEP_37=11010000\r\nUF_38=SP\r\nversaoModal_42=3.00\r\n"
               "qCTe_69=1\r\nvCarga_73=18500.00\r\ncUnid_74=01\r\nqCarga_75=6200.0001\r\n"
               "infCpl_80=Carga de soja em graos\r\n%6salvarenviMDFe\r\n"
               "incluirinfMunCarrega\r\ncMunCarrega_21=3548500\r\nxMunCarrega_22=Santos\r\nsalvarinfMunCarrega\r\n"
               "incluirinfPercurso\r\nUFPer_24=SP\r\nsalvarinfPercurso\r\n"
               "incluirinfMunDescarga\r\ncMunDescarga_46=4118204\r\nxMunDescarga_47=Paranaguá\r\n"
               "incluirinfCTe\r\nchCTe_49=%7\r\nsalvarinfCTe\r\nsalvarinfMunDescarga\r\n"
               "incluirRodo\r\nRNTRC_rodo_2=12345678\r\ncInt_rodo_5=701\r\nplaca_rodo_6=ABC1D23\r\n"
               "tara_rodo_7=8000\r\ntpRod_rodo_34=03\r\ntpCar_rodo_35=02\r\nUF_rodo_36=SP\r\nsalvarRodo\r\n"
               "incluircondutor\r\nxNome_rodo_13=João da Silva\r\nCPF_rodo_14=12345678909\r\nsalvarcondutor\r\n"
               "incluirveicReboque\r\ncInt_rodo_16=702\r\nplaca_rodo_17=DEF2G34\r\ntara_rodo_18=6000\r\n"
               "capKG_rodo_19=25000\r\ntpCar_rodo_43=02\r\nUF_rodo_44=SP\r\nsalvarveicReboque\r\n")
        .arg(chave, numero, chave.mid(35, 8), chave.right(1), chave.mid(34, 1),
             extras.isEmpty() ? QString() : extras + QStringLiteral("\r\n"), kChaveCTe);
}

QString tx2NFe(const QString& chave, const QString& extras)
{
    return QStringLiteral(
               "INCLUIR\r\nversao_A02=4.00\r\nID_A03=NFe%1\r\ncUF_B02=35\r\ncNF_B03=%2\r\nnatOp_B04=VENDA\r\n"
               "mod_B06=55\r\nserie_B07=1\r\nnNF_B08=%3\r\ndhEmi_B09=2024-03-05T14:00:00-03:00\r\ntpNF_B11=1\r\n"
               "cMunFG_B12=3548500\r\ntpImp_B21=1\r\ntpEmis_B22=%4\r\ncDV_B23=%5\r\ntpAmb_B24=2\r\nfinNFe_B25=1\r\n"
               "indFinal_B25a=0\r\nindPres_B25b=9\r\nprocEmi_B26=0\r\nverProc_B27=1.0\r\n"
               "CNPJ_C02=12345678000195\r\nxNome_C03=Transportes Teste Ltda\r\n"
               "xLgr_C06=Rua das Flores\r\nnro_C07=100\r\nxBairro_C09=Centro\r\ncMun_C10=3548500\r\nxMun_C11=Santos\r\n"
               "UF_C12=SP\r\nCEP_C13=11010000\r\nIE_C17=123456789\r\nCRT_C21=3\r\n"
               "CNPJ_E02=47382915000172\r\nxNome_E04=Comercial de Grãos Ltda\r\nxLgr_E06=Rua das Palmeiras\r\n"
               "nro_E07=100\r\nxBairro_E09=Centro\r\ncMun_E10=4106902\r\nxMun_E11=Curitiba\r\nUF_E12=PR\r\n"
               "indIEDest_E16a=1\r\nIE_E17=9087654321\r\nEmailDestinatario=compras@cliente.com.br\r\nidDest_B11a=2\r\n%6"
               "INCLUIRITEM\r\nnItem_H02=1\r\ncProd_I02=1001\r\ncEAN_I03=SEM GTIN\r\nxProd_I04=SOJA EM GRAOS\r\n"
               "NCM_I05=12019000\r\nCFOP_I08=6102\r\nuCom_I09=KG\r\nqCom_I10=1000.0000\r\nvUnCom_I10a=2.5000\r\n"
               "vProd_I11=2500.00\r\ncEANTrib_I12=SEM GTIN\r\nuTrib_I13=KG\r\nqTrib_I14=1000.0000\r\n"
               "vUnTrib_I14a=2.5000\r\nindTot_I17b=1\r\n"
               "orig_N11=0\r\nCST_N12=00\r\nmodBC_N13=3\r\nvBC_N15=2500.00\r\npICMS_N16=12.00\r\nvICMS_N17=300.00\r\n"
               "CST_Q06=07\r\nCST_S06=07\r\nSALVARITEM\r\n"
               "vBC_W03=2500.00\r\nvICMS_W04=300.00\r\nvICMSDeson_W04a=0.00\r\nvFCP_W04h=0.00\r\nvBCST_W05=0.00\r\n"
               "vST_W06=0.00\r\nvFCPST_W06a=0.00\r\nvFCPSTRet_W06b=0.00\r\nvProd_W07=2500.00\r\nvFrete_W08=0.00\r\n"
               "vSeg_W09=0.00\r\nvDesc_W10=0.00\r\nvII_W11=0.00\r\nvIPI_W12=0.00\r\nvIPIDevol_W12a=0.00\r\n"
               "vPIS_W13=0.00\r\nvCOFINS_W14=0.00\r\nvOutro_W15=0.00\r\nvNF_W16=2500.00\r\nmodFrete_X02=0\r\n"
               "INCLUIRPARTE=YA\r\ntPag_YA02=01\r\nvPag_YA03=2500.00\r\nSALVARPARTE=YA\r\n"
               "infCpl_Z03=Pedido 123\r\nSALVAR\r\n")
        .arg(chave, chave.mid(35, 8), QString::number(chave.mid(25, 9).toInt()), chave.mid(34, 1), chave.right(1),
             extras.isEmpty() ? QString() : extras + QStringLiteral("\r\n"));
}

QString tx2NFCe(const QString& chave)
{
    QString tx2 = tx2NFe(chave);
    // No recipient: the consumer did not identify; a sale in person, inside the state.
    tx2.remove(QRegularExpression(QStringLiteral("(CNPJ|xNome|xLgr|nro|xBairro|cMun|xMun|UF|indIEDest|IE)_E\\w+=[^\\r]*\\r\\n")));
    tx2.remove(QStringLiteral("EmailDestinatario=compras@cliente.com.br\r\n"));
    tx2.replace(QStringLiteral("mod_B06=55"), QStringLiteral("mod_B06=65"))
        .replace(QStringLiteral("tpImp_B21=1"), QStringLiteral("tpImp_B21=4"))
        .replace(QStringLiteral("indFinal_B25a=0"), QStringLiteral("indFinal_B25a=1"))
        .replace(QStringLiteral("indPres_B25b=9"), QStringLiteral("indPres_B25b=1"))
        .replace(QStringLiteral("idDest_B11a=2"), QStringLiteral("idDest_B11a=1"))
        .replace(QStringLiteral("CFOP_I08=6102"), QStringLiteral("CFOP_I08=5102"))
        .replace(QStringLiteral("modFrete_X02=0"), QStringLiteral("modFrete_X02=9"))
        .replace(QStringLiteral("tPag_YA02=01\r\nvPag_YA03=2500.00\r\n"),
                 QStringLiteral("tPag_YA02=01\r\nvPag_YA03=2550.00\r\nvTroco_YA09=50.00\r\n"));
    return tx2;
}

QString tx2CTe(const QString& chave, const QString& extras)
{
    return QStringLiteral(
               "Formato=tx2\r\nincluirCTe\r\nversao_2=4.00\r\nid_3=CTe%1\r\ncUF_5=35\r\ncCT_6=%2\r\nCFOP_7=5353\r\n"
               "natOp_8=PRESTACAO DE SERVICO DE TRANSPORTE\r\nmod_10=57\r\nserie_11=1\r\nnCT_12=%3\r\n"
               "dhEmi_13=2024-03-05T14:00:00-03:00\r\ntpImp_14=1\r\ntpEmis_15=%4\r\ncDV_16=%5\r\ntpAmb_17=2\r\n"
               "tpCTE_18=0\r\nprocEmi_19=0\r\nverProc_20=MERVA 1.0\r\ncMunEnv_672=3548500\r\nxMunEnv_673=Santos\r\n"
               "UFEnv_674=SP\r\nmodal_25=01\r\ntpServ_26=0\r\ncMunIni_27=4106902\r\nxMunIni_28=Curitiba\r\n"
               "UFini_29=PR\r\ncMunFim_30=4118204\r\nxMunFim_31=Paranaguá\r\nUFFim_32=PR\r\nretira_33=1\r\n"
               "indIEToma_1406=1\r\ntoma_36=0\r\ncnpj_95=12345678000195\r\nie_96=123456789\r\n"
               "xNome_97=Transportes Teste Ltda\r\nxLgr_100=Rua das Flores\r\nnro_101=100\r\nxBairro_103=Centro\r\n"
               "cMun_104=3548500\r\nxMun_105=Santos\r\nuf_107=SP\r\nCRT_1573=3\r\n"
               "cnpj_112=47382915000172\r\nie_114=9087654321\r\nxNome_115=Comercial de Grãos Ltda\r\n"
               "xLgr_119=Rua das Palmeiras\r\nnro_120=10\r\nxBairro_122=Centro\r\ncMun_123=4106902\r\n"
               "xMun_124=Curitiba\r\nuf_126=PR\r\n"
               "cnpj_199=47382915000253\r\nie_201=9023456782\r\nxNome_202=Terminal Portuário S.A.\r\n"
               "xLgr_206=Avenida Portuária\r\nnro_207=2000\r\nxBairro_209=Porto\r\ncMun_210=4118204\r\n"
               "xMun_211=Paranaguá\r\nuf_213=PR\r\n"
               "vTPrest_228=1500.00\r\nvRec_229=1500.00\r\ncst_609=00\r\nvBC_610=1500.00\r\npICMS_611=12.00\r\n"
               "vICMS_612=180.00\r\nvCarga_671=18500.00\r\nproPred_271=SOJA\r\nversaoModal_636=4.00\r\n"
               "rntrc_305=12345678\r\n%6salvarCTe\r\n"
               "incluirInfNFe\r\nchave_156=35240312345678000195550010000004561000004569\r\nsalvarInfNFe\r\n"
               "incluirComp\r\nxNome_231=FRETE PESO\r\nvComp_232=1500.00\r\nsalvarComp\r\n"
               "incluirinfQ\r\ncUnid_274=01\r\ntpMed_275=PESO BRUTO\r\nqCarga_276=6200.0000\r\nsalvarinfQ\r\n")
        .arg(chave, chave.mid(35, 8), QString::number(chave.mid(25, 9).toInt()), chave.mid(34, 1), chave.right(1),
             extras.isEmpty() ? QString() : extras + QStringLiteral("\r\n"));
}

} // namespace amostra

namespace {
QTemporaryDir& pastaCertificado()
{
    static QTemporaryDir pasta;
    return pasta;
}
} // namespace

QString KitFixture::certificado()
{
    return pastaCertificado().filePath(QStringLiteral("emitente.pfx"));
}

QString KitFixture::certificadoOutroCnpj()
{
    return pastaCertificado().filePath(QStringLiteral("outra-empresa.pfx"));
}

QString KitFixture::certificadoSemRaiz()
{
    return pastaCertificado().filePath(QStringLiteral("sem-raiz.pfx"));
}

const standin::sefaz::RaizTeste& KitFixture::raiz()
{
    static const standin::sefaz::RaizTeste raiz(pastaCertificado().path());
    return raiz;
}

std::pair<QString, QString> KitFixture::certificadoDaEmpresa(const QString& cnpj)
{
    const QString pfx = pastaCertificado().filePath(QStringLiteral("empresa-%1.pfx").arg(cnpj));
    if (!QFile::exists(pfx)) {
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        raiz().emitir(pfx, amostra::kSenha, cnpj, QStringLiteral("EMPRESA ") + cnpj, agora.addDays(-30), agora.addDays(365));
    }
    return {pfx, amostra::kSenha};
}

void KitFixture::confiarNaRaiz(standin::sefaz::SefazSimulada& autoridade)
{
    autoridade.configuracao().raizes = {raiz().certificado()};
}

void KitFixture::SetUpTestSuite()
{
    if (QFile::exists(certificado()))
        return;
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    raiz().emitir(certificado(), amostra::kSenha, QStringLiteral("12345678000195"), QStringLiteral("TRANSPORTES TESTE LTDA"),
                  agora.addDays(-30), agora.addDays(365));
    raiz().emitir(certificadoOutroCnpj(), amostra::kSenha, QStringLiteral("47382915000172"),
                  QStringLiteral("OUTRA EMPRESA LTDA"), agora.addDays(-30), agora.addDays(365));
    kit::gerarCertificadoTeste(certificadoSemRaiz(), amostra::kSenha, QStringLiteral("12345678000195"),
                               QStringLiteral("TRANSPORTES TESTE LTDA"), agora.addDays(-30), agora.addDays(365));
}

void KitFixture::SetUp()
{
    ASSERT_TRUE(m_pasta.isValid());
    confiarNaRaiz(m_sefaz.sefaz());
    m_sefaz.roteiro().relogio(QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09-03:00"), Qt::ISODate));
    m_ini = caminho(QStringLiteral("kit.ini"));
    for (const kit::TipoDocumento tipo : {kit::TipoDocumento::NFe, kit::TipoDocumento::CTe, kit::TipoDocumento::MDFe})
        standin::sefaz::apontarKitParaSefaz(m_ini, tipo, QStringLiteral("https://sefaz.teste"));
    QSettings ini(m_ini, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Kit/DiretorioXmlDestinatario"), caminho(QStringLiteral("xml")));
    ini.setValue(QStringLiteral("Kit/DiretorioXmlTomadorServico"), caminho(QStringLiteral("cte")));
    ini.setValue(QStringLiteral("Kit/DiretorioTemplates"), caminho(QStringLiteral("templates")));
    ini.setValue(QStringLiteral("Kit/DiretorioLog"), caminho(QStringLiteral("log")));
    ini.sync();
}

void KitFixture::configurar(kit::IComponenteKit& componente, const QString& caminhoCertificado, const QString& senha)
{
    componente.setAtualizarArquivoServidores(false);
    componente.LoadConfig(m_ini);
    componente.setCNPJ(amostra::kCnpj);
    componente.setUF(QStringLiteral("SP"));
    componente.setCaminhoCertificado(caminhoCertificado.isEmpty() ? certificado() : caminhoCertificado);
    componente.setSenhaCertificado(senha.isEmpty() ? amostra::kSenha : senha);
}

std::unique_ptr<kit::IKitMDFe> KitFixture::mdfe()
{
    auto componente = kit::criarKitMDFe();
    configurar(*componente);
    return componente;
}

std::unique_ptr<kit::IKitNFe> KitFixture::nfe()
{
    auto componente = kit::criarKitNFe();
    configurar(*componente);
    return componente;
}

std::unique_ptr<kit::IKitCTe> KitFixture::cte()
{
    auto componente = kit::criarKitCTe();
    configurar(*componente);
    return componente;
}

QString KitFixture::enviarMDFe(kit::IKitMDFe& componente, const QString& chave, const QString& extras)
{
    const QString xml = componente.ConverterTx2ParaXml(amostra::tx2MDFe(chave, extras));
    return componente.EnviarMDFeSincrono(componente.AssinarMDFe(xml));
}

QString KitFixture::pedirAutoridade(kit::TipoDocumento tipo, kit::OperacaoSefaz operacao, const QString& mensagem,
                                    int* status, const QByteArray& tipoConteudo, const QSslCertificate& transmissor,
                                    const QString& autorizador)
{
    const kit::ServicoSefaz& servico = *kit::servicoSefaz(tipo, operacao);
    standin::sefaz::RequisicaoSefaz requisicao;
    requisicao.caminho = standin::sefaz::caminhoServico(autorizador, kit::Ambiente::Homologacao, servico.nome);
    requisicao.corpo = kit::montarEnvelope(servico, 35, mensagem);
    requisicao.certificado = transmissor.isNull() ? kit::credenciaisTls(certificado(), amostra::kSenha).certificado : transmissor;
    requisicao.tipoConteudo = tipoConteudo.isEmpty() ? kit::tipoConteudoSoap(servico) : tipoConteudo;
    const standin::RespostaHttp resposta = standin::sefaz::atender(m_sefaz.sefaz(), requisicao);
    if (status)
        *status = resposta.status;
    if (resposta.status != 200)
        return QString::fromUtf8(resposta.corpo);
    return kit::lerEnvelope(resposta.corpo, 1024 * 1024, 64).documento;
}

QString KitFixture::eventoCondutor(const QString& nome, const QString& cpf, int sequencia) const
{
    kit::mdfe::PedidoEvento pedido;
    pedido.tpEvento = kit::mdfe::kInclusaoCondutor;
    pedido.chave = amostra::kChaveMDFe;
    pedido.cnpj = QStringLiteral("12345678000195");
    pedido.dhEvento = QStringLiteral("2024-03-05T14:10:00-03:00");
    pedido.nSeqEvento = sequencia;
    pedido.xNome = nome;
    pedido.cpf = cpf;
    return kit::assinarXml(kit::mdfe::montarEvento(pedido), QStringLiteral("infEvento"), certificado(), amostra::kSenha);
}

int executar(const QString& programa, const QStringList& argumentos, QString* saida)
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(programa, argumentos);
    if (!processo.waitForFinished(60000))
        return -1;
    if (saida)
        *saida = QString::fromUtf8(processo.readAll());
    return processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
}

int paginasDoArquivoPdf(const QString& arquivo)
{
    QString info;
    executar(QStringLiteral("pdfinfo"), {arquivo}, &info);
    for (const QString& linha : info.split(QLatin1Char('\n')))
        if (linha.startsWith(QStringLiteral("Pages:")))
            return linha.mid(6).trimmed().toInt();
    return -1;
}

QString campoDaResposta(const QString& xml, const QString& nome)
{
    const QRegularExpression expressao(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    return expressao.match(xml).captured(1);
}

QString lerArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
}
