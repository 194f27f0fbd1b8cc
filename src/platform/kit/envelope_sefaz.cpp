#include "platform/kit/envelope_sefaz.h"

#include "platform/core/error.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <zlib.h>

namespace kit {

namespace {

QString escapar(const QString& texto)
{
    return texto.toHtmlEscaped();
}

QByteArray abrirEnvelope()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";
}

// The document without its XML declaration, to sit inside another.
QString semDeclaracaoXml(const QString& xml)
{
    QString texto = xml.trimmed();
    if (texto.startsWith(QLatin1String("<?xml"))) {
        const qsizetype fim = texto.indexOf(QLatin1String("?>"));
        if (fim >= 0)
            texto = texto.mid(fim + 2).trimmed();
    }
    return texto;
}

// The start tag of the document gains the declarations of the namespaces it used from its
// ancestors, so that it reads the same on its own.
QString comEspacoNomesProprio(const QString& documento, const QXmlStreamNamespaceDeclarations& proprias,
                              const QString& prefixo, const QString& espacoNomes)
{
    if (espacoNomes.isEmpty())
        return documento;
    for (const QXmlStreamNamespaceDeclaration& d : proprias)
        if (d.prefix() == prefixo)
            return documento;
    static const QRegularExpression fimDoNome(QStringLiteral("[\\s/>]"));
    const qsizetype fimNome = documento.indexOf(fimDoNome);
    if (fimNome < 0)
        return documento;
    const QString atributo = prefixo.isEmpty() ? QStringLiteral(" xmlns=\"%1\"").arg(espacoNomes.toHtmlEscaped())
                                               : QStringLiteral(" xmlns:%1=\"%2\"").arg(prefixo, espacoNomes.toHtmlEscaped());
    return documento.left(fimNome) + atributo + documento.mid(fimNome);
}

} // namespace

QByteArray montarEnvelope(const ServicoSefaz& servico, int cUF, const QString& mensagem)
{
    QByteArray envelope = abrirEnvelope();
    if (!servico.elementoCabecalho().isEmpty())
        envelope += QStringLiteral("<soap12:Header><%1 xmlns=\"%2\"><cUF>%3</cUF><versaoDados>%4</versaoDados></%1>"
                                   "</soap12:Header>")
                        .arg(servico.elementoCabecalho(), servico.espacoNomes())
                        .arg(cUF, 2, 10, QLatin1Char('0'))
                        .arg(escapar(servico.versaoDados))
                        .toUtf8();
    const QString conteudo = servico.compactado ? compactarBase64(semDeclaracaoXml(mensagem)) : semDeclaracaoXml(mensagem);
    envelope += QStringLiteral("<soap12:Body><%1 xmlns=\"%2\">%3</%1></soap12:Body></soap12:Envelope>")
                    .arg(servico.elementoDados(), servico.espacoNomes(), conteudo)
                    .toUtf8();
    return envelope;
}

QByteArray montarEnvelopeResposta(const ServicoSefaz& servico, const QString& documento)
{
    return abrirEnvelope() + QStringLiteral("<soap12:Body><%1 xmlns=\"%2\">%3</%1></soap12:Body></soap12:Envelope>")
                                 .arg(servico.elementoResultado(), servico.espacoNomes(), semDeclaracaoXml(documento))
                                 .toUtf8();
}

QByteArray montarFalhaSoap(const QString& codigo, const QString& motivo)
{
    return abrirEnvelope() + QStringLiteral("<soap12:Body><soap12:Fault><soap12:Code><soap12:Value>%1</soap12:Value>"
                                            "</soap12:Code><soap12:Reason><soap12:Text xml:lang=\"pt-BR\">%2"
                                            "</soap12:Text></soap12:Reason></soap12:Fault></soap12:Body>"
                                            "</soap12:Envelope>")
                                 .arg(escapar(codigo), escapar(motivo))
                                 .toUtf8();
}

QByteArray tipoConteudoSoap(const ServicoSefaz& servico)
{
    return "application/soap+xml; charset=utf-8; action=\"" + servico.acao().toUtf8() + '"';
}

namespace {

// The value of `parametro` in a header such as `application/soap+xml; charset="ISO-8859-1"`.
QByteArray parametroCabecalho(const QByteArray& cabecalho, const QByteArray& parametro)
{
    for (const QByteArray& parte : cabecalho.split(';')) {
        const qsizetype igual = parte.indexOf('=');
        if (igual > 0 && parte.left(igual).trimmed().toLower() == parametro) {
            QByteArray valor = parte.mid(igual + 1).trimmed();
            if (valor.size() >= 2 && valor.startsWith('"') && valor.endsWith('"'))
                valor = valor.mid(1, valor.size() - 2);
            return valor.trimmed();
        }
    }
    return {};
}

// The encoding an XML declaration names (`<?xml version="1.0" encoding="ISO-8859-1"?>`): the
// declaration is ASCII in every encoding it may name.
QByteArray codificacaoDeclarada(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype fim = bytes.indexOf("?>");
    if (fim < 0)
        return {};
    static const QRegularExpression padrao(QStringLiteral("\\sencoding\\s*=\\s*[\"']([A-Za-z][A-Za-z0-9._-]*)[\"']"));
    return padrao.match(QString::fromLatin1(bytes.left(fim))).captured(1).toLatin1();
}

} // namespace

QString decodificarXml(const QByteArray& bytes, const QByteArray& tipoConteudo)
{
    QByteArray codificacao = parametroCabecalho(tipoConteudo, "charset");
    if (codificacao.isEmpty()) {
        if (const auto marca = QStringConverter::encodingForData(bytes))
            return QStringDecoder(*marca, QStringDecoder::Flag::Stateless).decode(bytes);
        codificacao = codificacaoDeclarada(bytes);
    }
    if (codificacao.isEmpty())
        codificacao = "UTF-8";
    QStringDecoder decodificador(codificacao.constData(), QStringDecoder::Flag::Stateless);
    if (!decodificador.isValid())
        throw platform::Error(QStringLiteral("a mensagem está na codificação \"%1\", que não é conhecida")
                                  .arg(QString::fromLatin1(codificacao)));
    QString texto = decodificador.decode(bytes);
    if (decodificador.hasError())
        throw platform::Error(QStringLiteral("a mensagem traz bytes que não são da codificação %1 declarada")
                                  .arg(QString::fromLatin1(codificacao)));
    // A byte-order mark is no part of the text.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

ConteudoEnvelope lerEnvelope(const QByteArray& corpo, qint64 limiteBytes, int profundidadeMaxima,
                             const QByteArray& tipoConteudo)
{
    if (corpo.size() > limiteBytes)
        throw platform::Error(QStringLiteral("a mensagem excede o limite de %1 bytes").arg(limiteBytes));
    const QString texto = decodificarXml(corpo, tipoConteudo);
    QXmlStreamReader leitor(texto);
    ConteudoEnvelope conteudo;
    int profundidade = 0;
    bool noCorpo = false;
    bool noCabecalho = false;
    bool envelope = false;
    qint64 inicioDocumento = -1;
    qint64 fimDocumento = -1;
    QXmlStreamNamespaceDeclarations declaracoes;
    QString prefixoDocumento;
    QString espacoNomesDocumento;
    QString campoCabecalho;
    QString campoFalha;
    QString textoElemento;
    while (!leitor.atEnd()) {
        switch (leitor.readNext()) {
        case QXmlStreamReader::DTD:
            throw platform::Error(QStringLiteral("a mensagem traz uma DTD, que não é aceita"));
        case QXmlStreamReader::EntityReference:
            throw platform::Error(QStringLiteral("a mensagem traz a entidade \"%1\", que não é aceita")
                                      .arg(leitor.name().toString()));
        case QXmlStreamReader::StartElement: {
            if (++profundidade > profundidadeMaxima)
                throw platform::Error(QStringLiteral("a mensagem tem mais de %1 níveis de elementos").arg(profundidadeMaxima));
            const QStringView nome = leitor.name();
            const bool doEnvelope = leitor.namespaceUri() == kEnvelopeSoap12;
            if (profundidade == 1) {
                envelope = doEnvelope && nome == QLatin1String("Envelope");
                if (!envelope)
                    throw platform::Error(QStringLiteral("a mensagem não é um envelope SOAP 1.2"));
            } else if (profundidade == 2) {
                noCorpo = doEnvelope && nome == QLatin1String("Body");
                noCabecalho = doEnvelope && nome == QLatin1String("Header");
            } else if (profundidade == 3 && noCorpo && conteudo.elemento.isEmpty() && !conteudo.falha) {
                if (doEnvelope && nome == QLatin1String("Fault")) {
                    conteudo.falha = true;
                } else {
                    conteudo.elemento = nome.toString();
                    conteudo.espacoNomes = leitor.namespaceUri().toString();
                }
            } else if (profundidade == 4 && noCorpo && !conteudo.falha && inicioDocumento < 0 &&
                       !conteudo.elemento.isEmpty()) {
                inicioDocumento = texto.lastIndexOf(QLatin1Char('<'), leitor.characterOffset() - 1);
                declaracoes = leitor.namespaceDeclarations();
                prefixoDocumento = leitor.prefix().toString();
                espacoNomesDocumento = leitor.namespaceUri().toString();
            } else if (profundidade == 4 && noCabecalho) {
                campoCabecalho = nome.toString();
            } else if (conteudo.falha && (nome == QLatin1String("Value") || nome == QLatin1String("Text"))) {
                campoFalha = nome.toString();
            }
            textoElemento.clear();
            break;
        }
        case QXmlStreamReader::Characters:
            textoElemento += leitor.text();
            if (profundidade == 3 && noCorpo && !conteudo.falha && inicioDocumento < 0)
                conteudo.documento += leitor.text();
            break;
        case QXmlStreamReader::EndElement:
            if (profundidade == 4 && noCorpo && inicioDocumento >= 0 && fimDocumento < 0)
                fimDocumento = leitor.characterOffset();
            if (profundidade == 4 && noCabecalho) {
                if (campoCabecalho == QLatin1String("cUF"))
                    conteudo.cUF = textoElemento.trimmed();
                else if (campoCabecalho == QLatin1String("versaoDados"))
                    conteudo.versaoDados = textoElemento.trimmed();
                campoCabecalho.clear();
            }
            if (conteudo.falha && !campoFalha.isEmpty() && leitor.name() == campoFalha) {
                if (campoFalha == QLatin1String("Value") && conteudo.codigoFalha.isEmpty())
                    conteudo.codigoFalha = textoElemento.trimmed();
                else if (campoFalha == QLatin1String("Text") && conteudo.motivoFalha.isEmpty())
                    conteudo.motivoFalha = textoElemento.trimmed();
                campoFalha.clear();
            }
            --profundidade;
            if (profundidade == 1)
                noCorpo = noCabecalho = false;
            textoElemento.clear();
            break;
        default:
            break;
        }
    }
    if (leitor.hasError())
        throw platform::Error(QStringLiteral("XML malformado na linha %1, coluna %2: %3")
                                  .arg(leitor.lineNumber())
                                  .arg(leitor.columnNumber())
                                  .arg(leitor.errorString()));
    if (!envelope)
        throw platform::Error(QStringLiteral("a mensagem está vazia"));
    if (!conteudo.falha && conteudo.elemento.isEmpty())
        throw platform::Error(QStringLiteral("o envelope SOAP não traz conteúdo em Body"));
    if (inicioDocumento >= 0 && fimDocumento > inicioDocumento) {
        conteudo.documento = comEspacoNomesProprio(texto.mid(inicioDocumento, fimDocumento - inicioDocumento),
                                                   declaracoes, prefixoDocumento, espacoNomesDocumento);
    } else {
        conteudo.documento = conteudo.documento.trimmed();
        conteudo.documentoEmTexto = true;
    }
    return conteudo;
}

namespace {

// zlib's compressor allocates a quarter of a megabyte at every start and gives it back at its end:
// per message, that is page faults and the heap trimmed again each time, several times the cost of
// compressing a document. One compressor is kept per thread and reset for each message.
class Compressor
{
public:
    Compressor()
    {
        // 15 + 16: a gzip header and trailer around the deflate stream.
        m_pronto = deflateInit2(&m_fluxo, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Compressor()
    {
        if (m_pronto)
            deflateEnd(&m_fluxo);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // The gzip of `entrada`; empty when zlib fails.
    QByteArray compactar(const QByteArray& entrada)
    {
        if (!m_pronto || deflateReset(&m_fluxo) != Z_OK)
            return {};
        QByteArray saida(int(deflateBound(&m_fluxo, uLong(entrada.size()))) + 32, Qt::Uninitialized);
        m_fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.constData()));
        m_fluxo.avail_in = uInt(entrada.size());
        m_fluxo.next_out = reinterpret_cast<Bytef*>(saida.data());
        m_fluxo.avail_out = uInt(saida.size());
        const int resultado = deflate(&m_fluxo, Z_FINISH);
        const qsizetype escritos = saida.size() - m_fluxo.avail_out;
        m_fluxo.next_in = nullptr;
        m_fluxo.next_out = nullptr;
        if (resultado != Z_STREAM_END)
            return {};
        saida.truncate(escritos);
        return saida;
    }

private:
    z_stream m_fluxo{};
    bool m_pronto = false;
};

} // namespace

QString compactarBase64(const QString& texto)
{
    thread_local Compressor compressor;
    const QByteArray gzip = compressor.compactar(texto.toUtf8());
    if (gzip.isEmpty())
        throw platform::Error(QStringLiteral("Não foi possível compactar a mensagem para a SEFAZ."));
    return QString::fromLatin1(gzip.toBase64());
}

QString descompactarBase64(const QString& base64, qint64 limiteBytes)
{
    const auto decodificado = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificado || decodificado.decoded.isEmpty())
        throw platform::Error(QStringLiteral("o conteúdo não está em Base64"));
    const QByteArray& entrada = decodificado.decoded;
    z_stream fluxo{};
    if (inflateInit2(&fluxo, 15 + 16) != Z_OK)
        throw platform::Error(QStringLiteral("não foi possível descompactar o conteúdo"));
    fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.constData()));
    fluxo.avail_in = uInt(entrada.size());
    QByteArray saida;
    char bloco[16384];
    int resultado = Z_OK;
    while (resultado == Z_OK) {
        fluxo.next_out = reinterpret_cast<Bytef*>(bloco);
        fluxo.avail_out = sizeof bloco;
        resultado = inflate(&fluxo, Z_NO_FLUSH);
        saida.append(bloco, qsizetype(sizeof bloco - fluxo.avail_out));
        if (saida.size() > limiteBytes) {
            inflateEnd(&fluxo);
            throw platform::Error(QStringLiteral("o conteúdo descompactado excede o limite de %1 bytes").arg(limiteBytes));
        }
        if (resultado == Z_BUF_ERROR && fluxo.avail_in == 0)
            break;
    }
    inflateEnd(&fluxo);
    if (resultado != Z_STREAM_END)
        throw platform::Error(QStringLiteral("o conteúdo não está compactado em gzip"));
    return QString::fromUtf8(saida);
}

} // namespace kit
