// The document road near its floor. Sends N = 1, 10, 50 and 200 manifests (converted from TX2,
// checked against the official schemas, signed, sent synchronously) through the kit to the
// authority's stand-in, each batch as one kit operation, and prints per manifest the wall time
// and this process's CPU time (the stand-in runs as a process of its own, so this is the client's).
// Then each step alone, the project's against its floor:
//  - validation: the kit's schema check of a signed manifest / libxml2 with the schemas compiled
//    once;
//  - signature: the kit's XML signature inside an operation / xmlsec with the key loaded once;
//  - exchange: the kit's status request inside an operation / libcurl posting the same envelope on
//    a kept-alive connection with the same client certificate.
// Targets: client CPU per manifest within 3x the sum of the floors, the signature within 2x, and
// the wall time per manifest at N = 200 within 1.2x of N = 10.
#include "bench_support.h"
#include "platform/kit/arquivos_kit.h"
#include "platform/kit/assinatura.h"
#include "platform/kit/certificado.h"
#include "platform/kit/envelope_sefaz.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/kit.h"
#include "platform/kit/mensagens_sefaz.h"
#include "platform/kit/operacao_kit.h"
#include "platform/kit/servicos_sefaz.h"
#include "platform/kit/validacao_esquema.h"
#include "standin/services/sefaz/configuracao_kit.h"
#include "standin/services/sefaz/raiz_teste.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace {

using Clock = std::chrono::steady_clock;

const QString kSenha = QStringLiteral("senha-do-bench");
const QString kCnpj = QStringLiteral("12345678000195");
const QString kChaveCTe = QStringLiteral("35240312345678000195570010000007891000007899");

double cpuDoProcesso()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) + double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) * 1e-6;
}

struct Medida
{
    double parede = 0; // seconds
    double cpu = 0;
};

Medida medir(const std::function<void()>& trabalho)
{
    const double cpu = cpuDoProcesso();
    const auto inicio = Clock::now();
    trabalho();
    return {std::chrono::duration<double>(Clock::now() - inicio).count(), cpuDoProcesso() - cpu};
}

// Median of `vezes` runs, CPU and wall apart.
Medida mediana(int vezes, const std::function<void()>& trabalho)
{
    std::vector<double> paredes, cpus;
    for (int i = 0; i < vezes; ++i) {
        const Medida m = medir(trabalho);
        paredes.push_back(m.parede);
        cpus.push_back(m.cpu);
    }
    std::sort(paredes.begin(), paredes.end());
    std::sort(cpus.begin(), cpus.end());
    return {paredes[paredes.size() / 2], cpus[cpus.size() / 2]};
}

QString chaveMDFe(int numero)
{
    const QString base = QStringLiteral("352403") + kCnpj + QStringLiteral("58001") +
                         QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + QStringLiteral("1") +
                         QStringLiteral("%1").arg(numero + 40000000, 8, 10, QLatin1Char('0'));
    return base + QString::number(kit::digitoChave(base));
}

// A road manifest with its loading and unloading towns, a transport document, the vehicle, a
// trailer and the driver.
QString tx2MDFe(const QString& chave)
{
    const QString numero = QString::number(chave.mid(25, 9).toInt());
    return QStringLiteral(
               "Formato=tx2\r\nincluirenviMDFe\r\nidLote=1\r\nversao=3.00\r\nversao_2=3.00\r\nid_3=MDFe%1\r\n"
               "cUF_5=35\r\ntpAmb_6=2\r\ntpEmit_7=1\r\nmod_8=58\r\nserie_9=1\r\nnMDF_10=%2\r\ncMDF_11=%3\r\n"
               "cDV_12=%4\r\nmodal_13=1\r\ndhEmi_14=2024-03-05T14:00:00-03:00\r\ntpEmis_15=1\r\nprocEmi_16=0\r\n"
               "verProc_17=1.0\r\nUFIni_18=SP\r\nUFFim_19=PR\r\nCNPJ_26=12345678000195\r\nIE_27=123456789\r\n"
               "xNome_28=Transportes Teste Ltda\r\nxLgr_31=Rua das Flores\r\nnro_32=100\r\nxBairro_34=Centro\r\n"
               "cMun_35=3548500\r\nxMun_36=Santos\r\nCEP_37=11010000\r\nUF_38=SP\r\nversaoModal_42=3.00\r\n"
               "qCTe_69=1\r\nvCarga_73=18500.00\r\ncUnid_74=01\r\nqCarga_75=6200.0001\r\n"
               "infCpl_80=Carga de soja em graos\r\nsalvarenviMDFe\r\n"
               "incluirinfMunCarrega\r\ncMunCarrega_21=3548500\r\nxMunCarrega_22=Santos\r\nsalvarinfMunCarrega\r\n"
               "incluirinfPercurso\r\nUFPer_24=SP\r\nsalvarinfPercurso\r\n"
               "incluirinfMunDescarga\r\ncMunDescarga_46=4118204\r\nxMunDescarga_47=Paranaguá\r\n"
               "incluirinfCTe\r\nchCTe_49=%5\r\nsalvarinfCTe\r\nsalvarinfMunDescarga\r\n"
               "incluirRodo\r\nRNTRC_rodo_2=12345678\r\ncInt_rodo_5=701\r\nplaca_rodo_6=ABC1D23\r\n"
               "tara_rodo_7=8000\r\ntpRod_rodo_34=03\r\ntpCar_rodo_35=02\r\nUF_rodo_36=SP\r\nsalvarRodo\r\n"
               "incluircondutor\r\nxNome_rodo_13=João da Silva\r\nCPF_rodo_14=12345678909\r\nsalvarcondutor\r\n"
               "incluirveicReboque\r\ncInt_rodo_16=702\r\nplaca_rodo_17=DEF2G34\r\ntara_rodo_18=6000\r\n"
               "capKG_rodo_19=25000\r\ntpCar_rodo_43=02\r\nUF_rodo_44=SP\r\nsalvarveicReboque\r\n")
        .arg(chave, numero, chave.mid(35, 8), chave.right(1), kChaveCTe);
}

bool gravar(const QString& caminho, const QByteArray& dados)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly) && arquivo.write(dados) == dados.size();
}

// The authority's stand-in as the demo runs it: its own process, its state in a file.
class Autoridade
{
public:
    Autoridade(const QTemporaryDir& pasta, const QString& raizPem) : m_pasta(pasta), m_raizPem(raizPem) {}
    ~Autoridade()
    {
        m_processo.terminate();
        if (!m_processo.waitForFinished(10000))
            m_processo.kill();
    }

    quint16 iniciar()
    {
        const QString cenario = m_pasta.filePath(QStringLiteral("cenario.json"));
        gravar(cenario, R"({"relogio": "2024-03-05T14:07:09-03:00"})");
        const QString portas = m_pasta.filePath(QStringLiteral("portas.txt"));
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.setStandardOutputFile(QProcess::nullDevice());
        m_processo.start(QStringLiteral(MDFE_SERVICOS_FILE),
                         {QStringLiteral("--sefaz-state"), m_pasta.filePath(QStringLiteral("sefaz.sqlite")),
                          QStringLiteral("--sefaz-first-run"), QStringLiteral("--sefaz-root"), m_raizPem,
                          QStringLiteral("--sefaz-cert"), pem(),
                          QStringLiteral("--sefaz-cenario"), cenario, QStringLiteral("--ports-file"), portas});
        // A service that stopped at start has said why on stderr: no point waiting for its ports.
        for (int espera = 0; espera < 600 && !QFile::exists(portas) && m_processo.state() != QProcess::NotRunning;
             ++espera)
            m_processo.waitForFinished(100);
        QFile arquivo(portas);
        if (!arquivo.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& linha : arquivo.readAll().split('\n'))
            if (linha.startsWith("sefaz="))
                return quint16(linha.mid(6).toUInt());
        return 0;
    }
    QString pem() const { return m_pasta.filePath(QStringLiteral("sefaz.pem")); }

private:
    const QTemporaryDir& m_pasta;
    QString m_raizPem;
    QProcess m_processo;
};

// libxml2 with both schemas of a road manifest compiled once.
class PisoValidacao
{
public:
    PisoValidacao()
        : m_mdfe(compilar(QStringLiteral(KIT_SCHEMAS_DIR "/") + kit::esquema::kMDFe)),
          m_rodo(compilar(QStringLiteral(KIT_SCHEMAS_DIR "/") + kit::esquema::kModalRodoviario))
    {
    }
    ~PisoValidacao()
    {
        xmlSchemaFree(m_mdfe);
        xmlSchemaFree(m_rodo);
    }
    bool validar(const QByteArray& xml) const
    {
        xmlDoc* doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        bool valido = doc && validarDoc(m_mdfe, doc);
        xmlNode* rodo = doc ? procurar(xmlDocGetRootElement(doc), "rodo") : nullptr;
        if (valido && rodo) {
            xmlDoc* parte = xmlNewDoc(BAD_CAST "1.0");
            xmlDocSetRootElement(parte, xmlDocCopyNode(rodo, parte, 1));
            valido = validarDoc(m_rodo, parte);
            xmlFreeDoc(parte);
        }
        xmlFreeDoc(doc);
        return valido;
    }

private:
    static void ignorar(void*, const xmlError*) {}
    static xmlSchema* compilar(const QString& arquivo)
    {
        const QByteArray caminho = arquivo.toLocal8Bit();
        xmlSchemaParserCtxt* leitor = xmlSchemaNewParserCtxt(caminho.constData());
        xmlSchema* esquema = xmlSchemaParse(leitor);
        xmlSchemaFreeParserCtxt(leitor);
        return esquema;
    }
    static bool validarDoc(xmlSchema* esquema, xmlDoc* doc)
    {
        xmlSchemaValidCtxt* contexto = xmlSchemaNewValidCtxt(esquema);
        xmlSchemaSetValidStructuredErrors(contexto, reinterpret_cast<xmlStructuredErrorFunc>(ignorar), nullptr);
        const bool valido = xmlSchemaValidateDoc(contexto, doc) == 0;
        xmlSchemaFreeValidCtxt(contexto);
        return valido;
    }
    static xmlNode* procurar(xmlNode* no, const char* nome)
    {
        for (; no; no = no->next) {
            if (no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, BAD_CAST nome))
                return no;
            if (xmlNode* achado = procurar(no->children, nome))
                return achado;
        }
        return nullptr;
    }
    xmlSchema* m_mdfe;
    xmlSchema* m_rodo;
};

// xmlsec with the key loaded once: an enveloped RSA-SHA1 signature of infMDFe, as the kit makes it.
class PisoAssinatura
{
public:
    PisoAssinatura(const QString& pfx, const QString& senha)
    {
        QFile arquivo(pfx);
        arquivo.open(QIODevice::ReadOnly);
        const QByteArray dados = arquivo.readAll();
        m_chave = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(dados.constData()),
                                               static_cast<xmlSecSize>(dados.size()), xmlSecKeyDataFormatPkcs12,
                                               senha.toUtf8().constData(), nullptr, nullptr);
    }
    ~PisoAssinatura() { xmlSecKeyDestroy(m_chave); }
    bool valida() const { return m_chave; }

    QByteArray assinar(const QByteArray& xml) const
    {
        xmlDoc* doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        xmlNode* info = xmlDocGetRootElement(doc)->children;
        while (info && !(info->type == XML_ELEMENT_NODE && xmlStrEqual(info->name, BAD_CAST "infMDFe")))
            info = info->next;
        xmlAttr* id = xmlHasProp(info, BAD_CAST "Id");
        xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
        xmlAddID(nullptr, doc, valor, id);
        const QByteArray uri = QByteArray("#") + reinterpret_cast<const char*>(valor);
        xmlFree(valor);
        xmlNode* assinatura = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        xmlAddChild(info->parent, assinatura);
        xmlNode* referencia =
            xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
        xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId);
        xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId);
        xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr));
        xmlSecDSigCtx* contexto = xmlSecDSigCtxCreate(nullptr);
        contexto->signKey = xmlSecKeyDuplicate(m_chave);
        const int resultado = xmlSecDSigCtxSign(contexto, assinatura);
        xmlSecDSigCtxDestroy(contexto);
        xmlChar* memoria = nullptr;
        int tamanho = 0;
        xmlDocDumpMemoryEnc(doc, &memoria, &tamanho, "UTF-8");
        QByteArray saida = resultado < 0 ? QByteArray() : QByteArray(reinterpret_cast<const char*>(memoria), tamanho);
        xmlFree(memoria);
        xmlFreeDoc(doc);
        return saida;
    }

private:
    xmlSecKey* m_chave = nullptr;
};

size_t acumular(char* dados, size_t tamanho, size_t quantos, void* destino)
{
    static_cast<QByteArray*>(destino)->append(dados, qsizetype(tamanho * quantos));
    return tamanho * quantos;
}

// libcurl on one kept-alive connection with the company's certificate and the stand-in's trusted.
class PisoTroca
{
public:
    PisoTroca(const QString& certificadoPem, const QString& chavePem, const QString& autoridadePem)
        : m_certificado(certificadoPem.toLocal8Bit()), m_chave(chavePem.toLocal8Bit()),
          m_autoridade(autoridadePem.toLocal8Bit()), m_curl(curl_easy_init())
    {
        curl_easy_setopt(m_curl, CURLOPT_SSLCERT, m_certificado.constData());
        curl_easy_setopt(m_curl, CURLOPT_SSLKEY, m_chave.constData());
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_autoridade.constData());
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(m_curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, acumular);
    }
    ~PisoTroca()
    {
        curl_slist_free_all(m_cabecalhos);
        curl_easy_cleanup(m_curl);
    }
    QByteArray postar(const QByteArray& url, const QByteArray& corpo, const QByteArray& tipo)
    {
        if (!m_cabecalhos)
            m_cabecalhos = curl_slist_append(nullptr, ("Content-Type: " + tipo).constData());
        QByteArray resposta;
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_cabecalhos);
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, corpo.constData());
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE, long(corpo.size()));
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &resposta);
        return curl_easy_perform(m_curl) == CURLE_OK ? resposta : QByteArray();
    }

private:
    QByteArray m_certificado, m_chave, m_autoridade;
    CURL* m_curl;
    curl_slist* m_cabecalhos = nullptr;
};

// The least a kept document costs: written aside in its folder, synced to disk, renamed into place
// (a crash leaves the old file or the new one, never half of it), as the kit keeps the signed
// manifest and the authorised one.
bool guardarSincronizado(const QByteArray& caminho, const QByteArray& dados)
{
    const QByteArray provisorio = caminho + ".tmp";
    const int fd = ::open(provisorio.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool escrito = ::write(fd, dados.constData(), size_t(dados.size())) == dados.size() && ::fdatasync(fd) == 0;
    ::close(fd);
    return escrito && std::rename(provisorio.constData(), caminho.constData()) == 0;
}

// The company's certificate and key as PEM files, for libcurl.
bool exportarPem(const QString& pfx, const QString& senha, const QString& certificadoPem, const QString& chavePem)
{
    QFile arquivo(pfx);
    if (!arquivo.open(QIODevice::ReadOnly))
        return false;
    const QByteArray dados = arquivo.readAll();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(dados.size()));
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    const bool ok = p12 && PKCS12_parse(p12, senha.toUtf8().constData(), &chave, &certificado, nullptr) == 1;
    PKCS12_free(p12);
    if (!ok)
        return false;
    FILE* c = std::fopen(certificadoPem.toLocal8Bit().constData(), "w");
    FILE* k = std::fopen(chavePem.toLocal8Bit().constData(), "w");
    const bool gravado = c && k && PEM_write_X509(c, certificado) == 1 &&
                         PEM_write_PrivateKey(k, chave, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c)
        std::fclose(c);
    if (k)
        std::fclose(k);
    EVP_PKEY_free(chave);
    X509_free(certificado);
    return gravado;
}

void linha(const char* etapa, double projeto, double piso)
{
    // Padded by characters, not bytes: the names carry accents.
    const QByteArray nome = QString::fromUtf8(etapa).leftJustified(40).toUtf8();
    std::printf("  %s %9.3f ms  %9.3f ms  %6.2fx\n", nome.constData(), projeto * 1e3, piso * 1e3,
                piso > 0 ? projeto / piso : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    const QString pfx = pasta.filePath(QStringLiteral("emitente.pfx"));
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    // The authority trusts only transmitters issued under the installation's root, as in the demo.
    const standin::sefaz::RaizTeste raiz(pasta.filePath(QStringLiteral("raiz")));
    raiz.emitir(pfx, kSenha, kCnpj, QStringLiteral("TRANSPORTES TESTE LTDA"), agora.addDays(-30), agora.addDays(365));

    Autoridade autoridade(pasta, raiz.certificadoPem());
    const quint16 porta = autoridade.iniciar();
    if (!porta) {
        std::fprintf(stderr, "O serviço da SEFAZ simulada não iniciou (%s).\n", MDFE_SERVICOS_FILE);
        return 1;
    }
    const QString urlBase = QStringLiteral("https://127.0.0.1:%1").arg(porta);
    const QString ini = pasta.filePath(QStringLiteral("kit.ini"));
    standin::sefaz::apontarKitParaSefaz(ini, kit::TipoDocumento::MDFe, urlBase, autoridade.pem());
    {
        QSettings config(ini, QSettings::IniFormat);
        config.setValue(QStringLiteral("Kit/DiretorioXmlDestinatario"), pasta.filePath(QStringLiteral("xml")));
        config.setValue(QStringLiteral("Kit/DiretorioTemplates"), pasta.filePath(QStringLiteral("templates")));
    }
    auto kitMDFe = kit::criarKitMDFe();
    kitMDFe->setAtualizarArquivoServidores(false);
    kitMDFe->LoadConfig(ini);
    kitMDFe->setCNPJ(kCnpj);
    kitMDFe->setUF(QStringLiteral("SP"));
    kitMDFe->setCaminhoCertificado(pfx);
    kitMDFe->setSenhaCertificado(kSenha);
    if (kitMDFe->StatusServico().contains(QStringLiteral("EXCEPTION"))) {
        std::fprintf(stderr, "A SEFAZ simulada não respondeu: %s\n", qPrintable(kitMDFe->StatusServico()));
        return 1;
    }

    std::printf("Lotes de MDF-e enviados à SEFAZ simulada (HTTPS em 127.0.0.1, processo próprio), por manifesto:\n");
    std::printf("  %5s %10s %10s %10s %10s %10s %14s\n", "N", "parede", "CPU", "montagem", "assinatura", "envio",
                "certificados");
    int numero = 1000;
    double paredeN10 = 0, paredeN200 = 0, cpuPorManifesto = 0, guardaPisoPorManifesto = 0;
    // The floor's store of each manifest's two files runs beside the kit's, in the same batch: what the
    // file system charges for a new synced file changes with what the machine does meanwhile (the
    // stand-in's own writes among it). Its time is taken out of the batch's.
    const QString pastaPisoLote = pasta.filePath(QStringLiteral("piso-lote"));
    QDir().mkpath(pastaPisoLote);
    const QString pastaXml = pasta.filePath(QStringLiteral("xml")) + QLatin1Char('/');
    for (const int n : {1, 10, 50, 200}) {
        Medida total, montagem, assinatura, envio, guardaPisoLote;
        const quint64 aberturas = kit::aberturasDeCertificado();
        int autorizados = 0;
        total = medir([&] {
            const kit::OperacaoKit lote;
            for (int i = 0; i < n; ++i) {
                const QString chave = chaveMDFe(++numero);
                QString xml, assinado, resposta;
                const Medida m = medir([&] { xml = kitMDFe->ConverterTx2ParaXml(tx2MDFe(chave)); });
                const Medida a = medir([&] { assinado = kitMDFe->AssinarMDFe(xml); });
                const Medida e = medir([&] { resposta = kitMDFe->EnviarMDFeSincrono(assinado); });
                if (resposta.contains(QStringLiteral("<cStat>100</cStat>"))) {
                    ++autorizados;
                    QFile arquivoKit(pastaXml + chave + QStringLiteral("-mdfe.xml"));
                    const QByteArray autorizadoKit = arquivoKit.open(QIODevice::ReadOnly) ? arquivoKit.readAll() : QByteArray();
                    const QByteArray assinadoKit = assinado.toUtf8();
                    const QByteArray base = (pastaPisoLote + QLatin1Char('/') + chave).toLocal8Bit();
                    const Medida g = medir([&] {
                        guardarSincronizado(base + "-assinado.xml", assinadoKit);
                        guardarSincronizado(base + "-mdfe.xml", autorizadoKit);
                    });
                    guardaPisoLote.parede += g.parede;
                    guardaPisoLote.cpu += g.cpu;
                } else if (autorizados == i)
                    std::fprintf(stderr, "Manifesto %s não autorizado: %s\n", qPrintable(chave),
                                 qPrintable(resposta.left(400)));
                for (auto [soma, parte] : {std::pair{&montagem, m}, std::pair{&assinatura, a}, std::pair{&envio, e}}) {
                    soma->parede += parte.parede;
                    soma->cpu += parte.cpu;
                }
            }
        });
        total.parede -= guardaPisoLote.parede;
        total.cpu -= guardaPisoLote.cpu;
        std::printf("  %5d %8.2f ms %7.2f ms %7.2f ms %7.2f ms %7.2f ms %14llu%s\n", n, total.parede / n * 1e3,
                    total.cpu / n * 1e3, montagem.parede / n * 1e3, assinatura.parede / n * 1e3, envio.parede / n * 1e3,
                    static_cast<unsigned long long>(kit::aberturasDeCertificado() - aberturas),
                    autorizados == n ? "" : "  (nem todos autorizados!)");
        if (n == 10)
            paredeN10 = total.parede / n;
        if (n == 200) {
            paredeN200 = total.parede / n;
            cpuPorManifesto = total.cpu / n;
            guardaPisoPorManifesto = guardaPisoLote.cpu / n;
        }
    }

    // Each step alone on one signed manifest.
    const QString xml = kitMDFe->ConverterTx2ParaXml(tx2MDFe(chaveMDFe(++numero)));
    QString assinado;
    {
        const kit::OperacaoKit operacao;
        assinado = kitMDFe->AssinarMDFe(xml);
    }
    const int vezes = 50;

    const PisoValidacao pisoValidacao;
    const QByteArray assinadoBytes = assinado.toUtf8();
    if (!pisoValidacao.validar(assinadoBytes) || !kit::validarEsquema(assinado, kit::esquema::kMDFe).isEmpty())
        std::fprintf(stderr, "O manifesto assinado não é válido pelos esquemas.\n");
    const Medida validacao = mediana(vezes, [&] { kit::validarEsquema(assinado, kit::esquema::kMDFe); });
    const Medida validacaoPiso = mediana(vezes, [&] { pisoValidacao.validar(assinadoBytes); });

    const PisoAssinatura pisoAssinatura(pfx, kSenha);
    const QByteArray semAssinatura = xml.toUtf8();
    Medida assinaturaKit, assinaturaPiso;
    {
        const kit::OperacaoKit operacao;
        assinaturaKit = mediana(vezes, [&] { kit::assinarXml(xml, QStringLiteral("infMDFe"), pfx, kSenha); });
    }
    assinaturaPiso = mediana(vezes, [&] { pisoAssinatura.assinar(semAssinatura); });
    if (!pisoAssinatura.valida() || pisoAssinatura.assinar(semAssinatura).isEmpty())
        std::fprintf(stderr, "O piso da assinatura não assinou.\n");

    const QString certificadoPem = pasta.filePath(QStringLiteral("emitente.crt"));
    const QString chavePem = pasta.filePath(QStringLiteral("emitente.key"));
    exportarPem(pfx, kSenha, certificadoPem, chavePem);
    PisoTroca pisoTroca(certificadoPem, chavePem, autoridade.pem());
    const kit::ServicoSefaz& status = *kit::servicoSefaz(kit::TipoDocumento::MDFe, kit::OperacaoSefaz::Status);
    const QByteArray envelope = kit::montarEnvelope(status, kit::codigoUF(QStringLiteral("SP")),
                                                    kit::mensagemStatus(kit::TipoDocumento::MDFe, 2, 35));
    const QByteArray urlStatus = (urlBase + QStringLiteral("/SVRS/homologacao/") + status.nome).toUtf8();
    if (!pisoTroca.postar(urlStatus, envelope, kit::tipoConteudoSoap(status)).contains("<cStat>107</cStat>"))
        std::fprintf(stderr, "O piso da troca não recebeu o status do serviço.\n");
    Medida trocaKit;
    {
        const kit::OperacaoKit operacao;
        kitMDFe->StatusServico();
        trocaKit = mediana(vezes, [&] { kitMDFe->StatusServico(); });
    }
    const Medida trocaPiso = mediana(vezes, [&] { pisoTroca.postar(urlStatus, envelope, kit::tipoConteudoSoap(status)); });

    // The kit keeps two files per manifest: the signed one before it leaves and the authorised one
    // (the signed document with its protocol) after the answer. Its own writes of a batch are in the
    // send above; alone, here, both through the kit's files and through the floor's synced write.
    const QString pastaGuarda = pasta.filePath(QStringLiteral("guarda"));
    QDir().mkpath(pastaGuarda + QStringLiteral("/kit"));
    QDir().mkpath(pastaGuarda + QStringLiteral("/piso"));
    const QByteArray autorizado = "<mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">" +
                                  assinadoBytes + QByteArray(600, ' ') + "</mdfeProc>";
    const QString chaveAssinada = assinado.mid(assinado.indexOf(QStringLiteral("Id=\"MDFe")) + 8, 44);
    const kit::ArquivosKit arquivosKit(kit::TipoDocumento::MDFe, pastaGuarda + QStringLiteral("/kit/"));
    const Medida guardaKit = mediana(vezes, [&] {
        const QString chave = chaveMDFe(++numero);
        arquivosKit.guardarAssinados(QString(assinado).replace(chaveAssinada, chave));
        arquivosKit.registrarResposta(
            QStringLiteral("<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><protMDFe versao=\"3.00\">"
                           "<infProt><tpAmb>2</tpAmb><verAplic>SEFAZ-SIM</verAplic><chMDFe>%1</chMDFe>"
                           "<dhRecbto>2024-03-05T14:07:09-03:00</dhRecbto><nProt>935240000000001</nProt>"
                           "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat>"
                           "<xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe></retMDFe>")
                .arg(chave));
        if (!QFile::exists(arquivosKit.arquivoDocumento(chave)))
            std::fprintf(stderr, "A guarda do kit não gravou o autorizado.\n");
    });
    int guardados = 0;
    const Medida guardaPiso = mediana(vezes, [&] {
        const QByteArray base = (pastaGuarda + QStringLiteral("/piso/%1").arg(++guardados)).toLocal8Bit();
        if (!guardarSincronizado(base + "-assinado.xml", assinadoBytes) ||
            !guardarSincronizado(base + "-mdfe.xml", autorizado))
            std::fprintf(stderr, "O piso da guarda não gravou.\n");
    });

    std::printf("\nCada etapa, mediana de %d (projeto, piso, razão):\n", vezes);
    std::printf(" CPU\n");
    linha("validação pelos esquemas", validacao.cpu, validacaoPiso.cpu);
    linha("assinatura XML (chave mantida)", assinaturaKit.cpu, assinaturaPiso.cpu);
    linha("status do serviço (conexão mantida)", trocaKit.cpu, trocaPiso.cpu);
    linha("guarda sincronizada (2 arquivos)", guardaKit.cpu, guardaPiso.cpu);
    std::printf(" parede\n");
    linha("validação pelos esquemas", validacao.parede, validacaoPiso.parede);
    linha("assinatura XML (chave mantida)", assinaturaKit.parede, assinaturaPiso.parede);
    linha("status do serviço (conexão mantida)", trocaKit.parede, trocaPiso.parede);
    linha("guarda sincronizada (2 arquivos)", guardaKit.parede, guardaPiso.parede);

    const double piso = validacaoPiso.cpu + assinaturaPiso.cpu + trocaPiso.cpu + guardaPisoPorManifesto;
    std::printf("\nGuarda do piso no lote (N = 200): %.3f ms de CPU por manifesto\n", guardaPisoPorManifesto * 1e3);
    std::printf("CPU do cliente por manifesto (N = 200) / piso (validação + assinatura + troca + guarda no lote): "
                "%.3f ms / %.3f ms = %.2fx (meta: até 3x)\n",
                cpuPorManifesto * 1e3, piso * 1e3, piso > 0 ? cpuPorManifesto / piso : 0.0);
    std::printf("Assinatura / piso: %.2fx (meta: até 2x)\n",
                assinaturaPiso.cpu > 0 ? assinaturaKit.cpu / assinaturaPiso.cpu : 0.0);
    std::printf("Parede por manifesto, N = 200 / N = 10: %.2fx (meta: até 1,2x)\n",
                paredeN10 > 0 ? paredeN200 / paredeN10 : 0.0);
    return 0;
}
